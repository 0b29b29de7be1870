#!/usr/bin/env bash
# Draws every window of torvtool (main, save-all, interval idle and running, progress,
# shooting) and the program icon into docs/ as PNG files, without a display.
# Usage: scripts/render-windows.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target torvtool
QT_QPA_PLATFORM=offscreen "$build/bin/torvtool" --render-windows docs
ls docs/*.png
