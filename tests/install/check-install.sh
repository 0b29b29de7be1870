#!/usr/bin/env bash
# Installs a build tree under /usr into a temporary DESTDIR, checks the installed files
# and runs the installed torv against the installed torv-camera: the staged tree stands
# for one moved away from where it was installed for.
#   check-install.sh BUILD VERSION GUI(ON|OFF) PRIVATE_LIBDIR APP_ID
set -euo pipefail
build=$1 version=$2 gui=$3 private_libdir=$4 app_id=$5
root=$(mktemp -d)
camera_pid=
cleanup() {
  [ -n "$camera_pid" ] && kill "$camera_pid" 2>/dev/null && wait "$camera_pid" || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

programs=(torv torv-camera)
pages=(torv torv-camera)
[ "$gui" = ON ] && programs+=(torvtool) && pages+=(torvtool)
for program in "${programs[@]}"; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program missing"
  [ "$("$usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done
[ -f "$usr/$private_libdir/libVindel.so" ] || fail "$private_libdir/libVindel.so missing"
# A private library: nothing of the project in the folders the loader searches itself.
stray=$(find "$root" -name 'libVindel.so*' ! -path "$usr/$private_libdir/*")
[ -z "$stray" ] || fail "libVindel.so outside $private_libdir: $stray"
for page in "${pages[@]}"; do
  file=$usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "man page $page.1.gz missing"
  warnings=$(zcat "$file" | groff -k -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# The user unit of torv watch, pointed at the staged torv, as systemd reads it.
unit=$usr/lib/systemd/user/torv-watch.service
[ -f "$unit" ] || fail "lib/systemd/user/torv-watch.service missing"
grep -qx 'ExecStart=/usr/bin/torv watch %h/Pictures/TORV' "$unit" || fail "torv-watch.service: ExecStart"
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$root/unit" "$root/unit-runtime"
  sed "s|/usr/bin/torv|$usr/bin/torv|" "$unit" >"$root/unit/torv-watch.service"
  verified=$(XDG_RUNTIME_DIR=$root/unit-runtime systemd-analyze --user verify --man=no \
    "$root/unit/torv-watch.service" 2>&1) || fail "torv-watch.service: $verified"
  [ -z "$verified" ] || fail "torv-watch.service: $verified"
fi

# Completions where bash-completion and Debian's zsh look, and bash's at work.
[ -f "$usr/share/zsh/vendor-completions/_torv" ] || fail "zsh completion missing"
completion=$usr/share/bash-completion/completions/torv
[ -f "$completion" ] || fail "bash completion missing"
mkdir -p "$root/pick/one folder" "$root/pick/other"
completes() {  # completes EXPECTED WORD...: what bash offers for the last word
  local offered
  offered=$(cd "$root/pick" && bash -c 'source "$1"; shift; COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1)); _torv; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "${@:2}")
  [ "$offered" = "$1" ] || fail "completing '${*:2}' offered '$offered', not '$1'"
}
completes save-all torv sa
completes $'--frames\n--for' torv interval --f
completes $'one folder\nother' torv save-all --tone ''
completes '' torv interval --every ''
completes mount torv mou
completes $'--saturation\n--sxga' torv watch --s

if [ "$gui" = ON ]; then
  desktop-file-validate "$usr/share/applications/$app_id.desktop" || fail "desktop entry invalid"
  for size in 16 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x$size/apps/torvtool.png
    [ -f "$icon" ] || fail "no $size x $size icon"
    # The PNG signature, then the header's width and height.
    [ "$(od -An -tx1 -j0 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon $size is no PNG"
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | xargs)" = "$size $size" ] ||
      fail "icon $size is not $size x $size"
  done
fi

# The installed torv finds the installed libVindel.so through its RUNPATH alone.
export TORV_RUNTIME_DIR=$root/runtime
mkdir -m 700 "$TORV_RUNTIME_DIR"
# A 4 x 3 grey picture, scaled up by the import.
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\200'; } >"$root/grey.ppm"
"$usr/bin/torv-camera" --store "$root/store" --import "$root/grey.ppm" "$root/grey.ppm" >/dev/null
"$usr/bin/torv-camera" --store "$root/store" >"$root/camera.log" 2>&1 &
camera_pid=$!
for _ in $(seq 100); do
  grep -q serving "$root/camera.log" && break
  kill -0 "$camera_pid" 2>/dev/null || fail "torv-camera: $(cat "$root/camera.log")"
  sleep 0.1
done
unset LANGUAGE LC_MESSAGES LANG
status=$(LC_ALL=C.UTF-8 "$usr/bin/torv" status) || fail "installed torv status failed: $status"
grep -qx 'Camera found: 2 pictures stored.' <<<"$status" || fail "torv status: $status"
# Its Japanese comes from the installed catalogues.
status=$(LC_ALL=ja_JP.UTF-8 "$usr/bin/torv" status) || fail "installed torv status failed: $status"
grep -qx 'カメラがあります: 画像 2 枚を保存しています。' <<<"$status" || fail "torv status: $status"
