#!/bin/sh
# Builds the decoder fuzzer with clang in build-fuzz (or $TORV_FUZZ_BUILD_DIR), writes
# its seed corpus and fuzzes for SECONDS. Inputs that crash land in
# <build>/decoder-crashes/; the grown corpus stays in <build>/decoder-corpus/. Decoding
# is bounded by the fixed picture size, so only a starved machine makes a timeout.
set -eu
if [ $# -ne 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
    echo "Usage: $0 SECONDS" >&2
    exit 2
fi
seconds=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORV_FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORV_FUZZ=ON -DTORV_GUI=OFF -DTORV_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target DecodePictureFuzzer make_decoder_seeds

corpus=$build/decoder-corpus
crashes=$build/decoder-crashes
mkdir -p "$corpus" "$crashes"
"$build/bin/make_decoder_seeds" "$corpus"
exec "$build/bin/DecodePictureFuzzer" -max_total_time="$seconds" -max_len=307200 \
    -timeout=120 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus"
