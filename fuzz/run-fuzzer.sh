#!/bin/sh
# Builds one fuzzer with clang in build-fuzz (or $TORV_FUZZ_BUILD_DIR), writes its seed
# corpus and fuzzes for SECONDS. NAME is one of:
#   decoder    the camera picture decoder (inputs up to one received picture)
#   imagefile  the picture file reader (BMP, PPM, PNG, JPEG)
#   enhance    the vector enhancement kernels against the plain ones (any difference
#              is a crash)
#   driver     the library's handling of driver replies (a fake driver on real sockets)
#   emulator   the emulator's parsing of client requests
#   journal    the reader of save-all --new's journal of saved pictures
# Inputs that crash land in <build>/NAME-crashes/; the grown corpus stays in
# <build>/NAME-corpus/. The inputs of fuzz/regressions/NAME/ (earlier findings, kept
# once fixed) run first every time. Each input's work is bounded, so only a starved
# machine makes a timeout.
set -eu
usage() {
    echo "Usage: $0 decoder|imagefile|enhance|driver|emulator|journal SECONDS" >&2
    exit 2
}
[ $# -eq 2 ] && [ "$2" -gt 0 ] 2>/dev/null || usage
name=$1
seconds=$2
case $name in
    # MaxPictureSize of camera/decoder/StreamFormat.h: the most a camera sends.
    decoder) fuzzer=DecodePictureFuzzer max_len=307200 ;;
    imagefile) fuzzer=ReadImageFuzzer max_len=65536 ;;
    enhance) fuzzer=EnhanceFuzzer max_len=16384 ;;
    driver) fuzzer=DriverReplyFuzzer max_len=65536 ;;
    emulator) fuzzer=EmulatorRequestFuzzer max_len=16384 ;;
    journal) fuzzer=SavedPicturesJournalFuzzer max_len=65536 ;;
    *) usage ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORV_FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORV_FUZZ=ON -DTORV_GUI=OFF -DTORV_BENCH=OFF -DTORV_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target "$fuzzer" "make_${name}_seeds"

corpus=$build/$name-corpus
crashes=$build/$name-crashes
mkdir -p "$corpus" "$crashes"
"$build/bin/make_${name}_seeds" "$corpus"
regressions=$root/fuzz/regressions/$name
[ -d "$regressions" ] || regressions=
exec "$build/bin/$fuzzer" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=120 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" $regressions
