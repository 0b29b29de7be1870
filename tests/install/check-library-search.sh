#!/usr/bin/env bash
# Starts each program in a folder holding a broken file under the name of every library
# the program needs: one that looked for its libraries in the current folder would load
# the broken file and fail to start there.
#   check-library-search.sh PROGRAM...
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for program in "$@"; do
  program=$(realpath "$program")
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    echo "not a library" >"$folder/$library"
  done
  if ! output=$(cd "$folder" && "$program" --version 2>&1); then
    echo "check-library-search: $(basename "$program") in a folder of broken libraries: $output" >&2
    exit 1
  fi
done
