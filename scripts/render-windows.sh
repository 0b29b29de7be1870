#!/usr/bin/env bash
# Draws every window of torvtool (main, save-all, interval idle and running, progress,
# shooting) and the program icon into docs/ as PNG files, without a display: in Japanese
# into docs/, in English into docs/en/.
# Usage: scripts/render-windows.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target torvtool
export QT_QPA_PLATFORM=offscreen
env -u LANGUAGE LC_ALL=ja_JP.UTF-8 "$build/bin/torvtool" --render-windows docs
mkdir -p docs/en
env -u LANGUAGE LC_ALL=en_US.UTF-8 "$build/bin/torvtool" --render-windows docs/en
rm docs/en/icon.png  # the same in every language
ls docs/*.png docs/en/*.png
