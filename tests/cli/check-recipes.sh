#!/usr/bin/env bash
# Runs README's time-lapse recipes as cron would (env -i, /bin/sh, cron's PATH) against
# a torv-camera: README shows the scripts of docs/recipes as they are; torv-day makes its
# folders, keeps progress out of the error log, may run twice a day and is refused when
# the camera lacks room; timelapse hands ffmpeg the shots in the order the runs listed
# them, and may run twice.
#   check-recipes.sh SOURCE_DIR TORV TORV_CAMERA
set -euo pipefail
source_dir=$1 torv=$2 torv_camera=$3
fail() { echo "check-recipes: $*" >&2; exit 1; }
root=$(mktemp -d)
camera_pid=
cleanup() {
  [ -n "$camera_pid" ] && kill "$camera_pid" 2>/dev/null && wait "$camera_pid" || true
  rm -rf "$root"
}
trap cleanup EXIT

readme=$(<"$source_dir/README.md")
for recipe in torv-day timelapse; do
  shown=$'```sh\n'$(<"$source_dir/docs/recipes/$recipe")$'\n```'
  [[ $readme == *"$shown"* ]] || fail "README does not show docs/recipes/$recipe as it is"
done

# The user's home: torv installed in ~/.local/bin, the recipes in ~/bin, and an ffmpeg
# that tells what it was given (the test needs no encoder).
home=$root/home
mkdir -p "$home/.local/bin" "$home/bin" "$root/runtime" "$root/tools"
chmod 700 "$root/runtime"
printf '#!/bin/sh\nexec %q "$@"\n' "$torv" >"$home/.local/bin/torv"
cp "$source_dir"/docs/recipes/* "$home/bin/"
cat >"$root/tools/ffmpeg" <<'FFMPEG'
#!/bin/sh
overwrite=no
while [ $# -gt 1 ]; do
  case $1 in -y) overwrite=yes ;; -i) cp "$2" "$HOME/ffmpeg-list" ;; esac
  shift
done
[ -e "$1" ] && [ $overwrite = no ] && exit 1
: >"$1"
FFMPEG
chmod 755 "$home/.local/bin/torv" "$root/tools/ffmpeg"

export TORV_RUNTIME_DIR=$root/runtime
"$torv_camera" --store "$root/store" >"$root/camera.log" 2>&1 &
camera_pid=$!
for _ in $(seq 100); do
  grep -q serving "$root/camera.log" 2>/dev/null && break
  sleep 0.1
done
grep -q serving "$root/camera.log" || fail "torv-camera: $(cat "$root/camera.log")"

# As cron runs a crontab line: no environment but what cron sets, and /bin/sh.
cron() {
  env -i HOME="$home" LOGNAME=user SHELL=/bin/sh PATH="${cron_path:-/usr/bin:/bin}" \
    TORV_RUNTIME_DIR="$root/runtime" /bin/sh -c "$1"
}
day=$(date +%F)
for run in 1 2; do
  cron '"$HOME/bin/torv-day" --every 10 --now --frames 1' || fail "torv-day run $run exits $?"
done
shots=("$home/timelapse/$day"/*.jpg)
[ ${#shots[@]} -eq 2 ] || fail "two runs saved ${#shots[@]} shots: ${shots[*]}"
[ ! -s "$home/timelapse/errors.log" ] || fail "errors.log: $(cat "$home/timelapse/errors.log")"
listed=$(jq -r 'select(.event == "saved") | .path' "$home/timelapse/$day.jsonl")
[ "$listed" = "$(printf '%s\n' "${shots[@]}")" ] || fail "the runs listed $listed"

cron_path=$root/tools:/usr/bin:/bin
for run in 1 2; do
  cron '"$HOME/bin/timelapse" "$(date +%F)" 10' || fail "timelapse run $run exits $?"
done
[ -e "$home/timelapse/$day.mp4" ] || fail "timelapse made no $day.mp4"
expected=$(for shot in "${shots[@]}"; do printf "file '%s'\nduration 0.1\n" "$shot"; done)
[ "$(cat "$home/ffmpeg-list")" = "$expected" ] || fail "ffmpeg was given: $(cat "$home/ffmpeg-list")"

# A day the camera has no room for is refused before its first shot, and says why.
code=0
cron '"$HOME/bin/torv-day" --every 10 --frames 200' || code=$?
[ $code -eq 9 ] || fail "a day beyond the camera's room exits $code, not 9"
grep -q "needs 200 shots, but the camera has room for 125 more" "$home/timelapse/errors.log" ||
  fail "errors.log: $(cat "$home/timelapse/errors.log")"
echo "check-recipes: the recipes run as written"
