#!/usr/bin/env bash
# Runs zelvora-cli as a process: its options, usage errors and exit codes. Every command's own
# cases run through the process in CliCases_test, from the shared table of command cases.
set -u
cli=${ZELVORA_CLI:?set ZELVORA_CLI to the zelvora-cli executable}
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME EXPECTED_EXIT EXPECTED_STDOUT_HEX EXPECTED_STDERR INPUT ARGS...
# INPUT is given to printf '%b', so "\r\n" and "\x00" stand for their bytes.
check() {
  local name=$1 want_exit=$2 want_out=$3 want_err=$4 input=$5
  shift 5
  printf '%b' "$input" >"$work/in"
  "$cli" "$@" <"$work/in" >"$work/out" 2>"$work/err"
  local got_exit=$?
  local got_out got_err
  got_out=$(od -An -tx1 -v "$work/out" | tr -d ' \n')
  got_err=$(cat "$work/err")
  if [ "$got_exit" = "$want_exit" ] && [ "$got_out" = "$want_out" ] &&
     { [ "$want_err" = "*" ] || [ "$got_err" = "$want_err" ]; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $got_exit (want $want_exit), out '$got_out' (want '$want_out'), err '$got_err' (want '$want_err')"
  fi
}

hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

check "button name alias" 0 "$(hex 'SGVsbG8=')" "" "Hello" btnEnBase64
check "rc4 key of no bytes" 64 "" "*" "abc" --rc4-key "" rc4-encrypt
check "no command" 64 "" "*" "" 
check "unknown command" 64 "" "*" "" no-such-command
check "unknown option" 64 "" "*" "" --frobnicate base64-encode
check "more than one file" 64 "" "*" "" base64-encode a b
check "missing option value" 64 "" "*" "" base64-encode --key
check "bad rc4 hex" 64 "" "*" "" --rc4-key 5G rc4-encrypt

# --identify: the decoders that accept the text first, each with its result's start; a text no
# decoder accepts is said so on the first line, with status 1.
identify() {
  local name=$1 want_exit=$2 want_first=$3
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got_exit=$? got_first
  got_first=$(head -n 1 "$work/out")
  if [ "$got_exit" = "$want_exit" ] && [ "$got_first" = "$want_first" ] && [ ! -s "$work/err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit $got_exit (want $want_exit), first line '$got_first' (want '$want_first'), err '$(cat "$work/err")'"
  fi
}
printf 'SGVsbG8=' >"$work/b64"
identify "identify standard input" 0 "base64-decode    accepts, text: Hello" \
  sh -c 'printf "SGVsbG8=" | "$0" --identify' "$cli"
identify "identify a file" 0 "base64-decode    accepts, text: Hello" "$cli" --identify "$work/b64"
identify "identify nothing" 1 "No decoder accepts this text." "$cli" --identify /dev/null
check "identify two files" 64 "" "*" "" --identify a b

# With no network interface but loopback (a network namespace of its own), the adapter address
# is an error, not an empty success. Where namespaces cannot be made, say so.
if unshare -n true 2>/dev/null; then
  unshare -n "$cli" mac-address >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" = 2 ] && [ ! -s "$work/out" ] &&
     [ "$(cat "$work/err")" = "zelvora-cli: No network adapter with a hardware address was found." ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL no adapter: exit $status, out '$(cat "$work/out")', err '$(cat "$work/err")'"
  fi
else
  echo "skipped: no adapter (unshare -n is not permitted here)"
fi

# --version and --help
version=$("$cli" --version)
if [ "$(printf '%s\n' "$version" | head -n 1)" = "zelvora-cli (Zelvora) 1.2.0.0" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL version: $version"; fi
if "$cli" --help | grep -q '^Usage: zelvora-cli \[OPTION\]... COMMAND \[FILE\]$'; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL help"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
