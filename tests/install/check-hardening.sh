#!/usr/bin/env bash
# Checks that each built program or library carries the protections of a hardened
# build: read-only relocations bound at start (RELRO, BIND_NOW), position-independent
# programs, stack protection, and with FORTIFIED=ON the C library's checked calls.
#   check-hardening.sh FORTIFIED(ON|OFF) FILE...
set -euo pipefail
fortified=$1
shift
status=0
for file in "$@"; do
  name=$(basename "$file")
  lacks() { echo "check-hardening: $name lacks $*" >&2; status=1; }
  headers=$(readelf -hlW "$file")
  dynamic=$(readelf -dW "$file")
  symbols=$(readelf --dyn-syms -W "$file")
  grep -q GNU_RELRO <<<"$headers" || lacks RELRO
  grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" || lacks BIND_NOW
  if [[ $name != *.so ]]; then
    grep -Eq '\(FLAGS_1\).* PIE' <<<"$dynamic" || lacks "position independence (PIE)"
  fi
  grep -q ' __stack_chk_fail' <<<"$symbols" || lacks "stack protection (__stack_chk_fail)"
  if [ "$fortified" = ON ]; then
    grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || lacks "fortified calls (__*_chk)"
  fi
done
exit $status
