#!/bin/sh
# Fuzzes the camera picture decoder for SECONDS; see run-fuzzer.sh.
if [ $# -ne 1 ]; then
    echo "Usage: $0 SECONDS" >&2
    exit 2
fi
exec "$(dirname "$0")/run-fuzzer.sh" decoder "$1"
