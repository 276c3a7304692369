#!/usr/bin/env bash
# Started with no display at all, the program must say so, name the way to run it under Xvfb,
# and end with a failure instead of the toolkit's abort.
exe=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" 2>&1)
rc=$?
echo "$out"
[ "$rc" -ne 0 ] || { echo "exit status was 0"; exit 1; }
[ "$rc" -lt 128 ] || { echo "ended by a signal ($rc)"; exit 1; }
grep -q "no display" <<<"$out" || { echo "does not say that there is no display"; exit 1; }
grep -q "xvfb-run $exe" <<<"$out" || { echo "does not name xvfb-run"; exit 1; }
