# Sourced by ./run and ./test: installs the Debian packages the build needs (only
# those missing) and configures and builds one tree.
# Usage: build_tree DIR [CMAKE ARGS...] [--target TARGET...]  (no targets: all of them)

torv_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libturbojpeg0-dev libexif-dev nlohmann-json3-dev
  libimage-exiftool-perl jq
  libfuse3-dev fuse3
  qt6-base-dev fonts-ipafont-gothic
  clang libclang-rt-14-dev clang-format
  desktop-file-utils appstream lintian
  gettext qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools qt6-translations-l10n
)

install_missing_packages() {
  local missing=()
  for package in "${torv_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

build_tree() {
  local dir=$1 configure=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != --target ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja "${configure[@]}" >/dev/null
  cmake --build "$dir" -j2 "${targets[@]}"
}

# Natural photographs for the encoder's quality tests, the benchmarks and the
# emulator's sample pictures: taken from a Debian package's data folder, without
# installing the package or its dependencies.
torv_photos=(astronaut.png chelsea.png coffee.png motorcycle_left.png rocket.jpg
             hubble_deep_field.jpg grass.png gravel.png brick.png)

fetch_sample_photos() {
  local target=$PWD/.photos
  local missing=0
  for photo in "${torv_photos[@]}"; do [ -f "$target/$photo" ] || missing=1; done
  [ $missing -eq 0 ] && return 0
  local work
  work=$(mktemp -d)
  chmod 755 "$work"
  (cd "$work" && apt-get download python3-skimage >/dev/null 2>&1) || {
    apt-get update -qq && (cd "$work" && apt-get download python3-skimage >/dev/null 2>&1)
  }
  dpkg-deb -x "$work"/python3-skimage_*.deb "$work/root"
  mkdir -p "$target"
  for photo in "${torv_photos[@]}"; do
    cp "$work/root/usr/lib/python3/dist-packages/skimage/data/$photo" "$target/"
  done
  rm -rf "$work"
}
