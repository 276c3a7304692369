#!/usr/bin/env bash
# Started with no display at all, the program must say so, name the way to run it under Xvfb,
# and end with a failure instead of the toolkit's abort; --help and --version need no display,
# as a GNU program's.
exe=$1
for option in --help -h --version "--version --frobnicate" "notes.txt --help"; do
  read -ra words <<<"$option"
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" "${words[@]}" 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || { echo "$option: exit status $rc: $answer"; exit 1; }
  case $option in
    *--version*) first="zelvora (Zelvora) " ;;
    *) first="Usage: $exe [FILE]" ;;
  esac
  [[ $answer == "$first"* ]] || { echo "$option: $answer"; exit 1; }
done
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version >/dev/full 2>/dev/null
[ $? -eq 74 ] || { echo "--version on a full disk did not fail with 74"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" 2>&1)
rc=$?
echo "$out"
[ "$rc" -ne 0 ] || { echo "exit status was 0"; exit 1; }
[ "$rc" -lt 128 ] || { echo "ended by a signal ($rc)"; exit 1; }
grep -q "no display" <<<"$out" || { echo "does not say that there is no display"; exit 1; }
grep -q "xvfb-run $exe" <<<"$out" || { echo "does not name xvfb-run"; exit 1; }
