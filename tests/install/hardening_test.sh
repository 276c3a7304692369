#!/bin/bash
# Checks the built programs for the hardening Debian's packages carry: a position-independent
# executable, relocations read-only and bound at start-up (full RELRO), the stack protector and
# fortified libc calls.
# usage: hardening_test.sh EXECUTABLE...
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for exe in "$@"; do
  readelf -hW "$exe" | grep -q 'Type:[[:space:]]*DYN' || fail "$exe is not position-independent"
  readelf -lW "$exe" | grep -q GNU_RELRO || fail "$exe has no read-only relocation segment"
  readelf -dW "$exe" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
    fail "$exe is not bound at start-up (no BIND_NOW)"
  symbols=$(nm -D "$exe")
  grep -q ' U __stack_chk_fail' <<<"$symbols" || fail "$exe has no stack protector"
  grep -Eq ' U __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$exe calls no fortified libc function"
done
if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "hardened: $*"
