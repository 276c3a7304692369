#!/usr/bin/env bash
# Runs zelvora-cli as a process: exact bytes out, exit codes, messages on standard error.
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

check "encode exactly, no newline" 0 "$(hex 'SGVsbG8=')" "" "Hello" base64-encode
check "button name alias" 0 "$(hex 'SGVsbG8=')" "" "Hello" btnEnBase64
check "zero bytes are not cut" 0 "4142430004142420" "" "QUJD\r\nQUJC" mime-decode
check "empty source refused" 1 "" "zelvora-cli: 유효한 입력값을 입력해주세요" "" base64-encode
check "check refuses a line break" 1 "" "zelvora-cli: Base64 코드가 아닙니니다." "QUJD\r\n" base64-decode
check "seed128 announces, exit 0" 0 "" "zelvora-cli: 준비중입니다." "" seed128-encrypt
check "error box text, exit 2" 2 "" "zelvora-cli: UUDecode: Incorrect string format." "begin" uu-decode
check "rc4 key of no bytes" 64 "" "*" "abc" --rc4-key "" rc4-encrypt
check "no command" 64 "" "*" "" 
check "unknown command" 64 "" "*" "" no-such-command
check "unknown option" 64 "" "*" "" --frobnicate base64-encode
check "more than one file" 64 "" "*" "" base64-encode a b
check "missing option value" 64 "" "*" "" base64-encode --key
check "bad rc4 hex" 64 "" "*" "" --rc4-key 5G rc4-encrypt
check "shell button has no command-line form" 64 "" "*" "" BitBtn16

# The ciphers and checksums: the key field is --key, the RC4Key setting --rc4-key.
check "not cipher" 0 "$(hex '9E9D9C')" "" "abc" not-hex-encrypt
# "abc" under the default key 8461; the same key typed in hex, or plus 65536, gives the same.
check "xor under the default key" 0 "$(hex '400B20')" "" "abc" xor-hex-encrypt
check "hex key reads like decimal" 0 "$(hex '400B20')" "" "abc" --key '$210D' xor-hex-encrypt
check "only the low 16 bits count" 0 "$(hex '400B20')" "" "abc" --key 73997 xor-hex-encrypt
check "xor deciphers" 0 "$(hex 'abc')" "" "400b20" --key 8461 xor-hex-decrypt
check "key field refused" 1 "" "zelvora-cli: 유효한 키값을 입력해주세요" "abc" --key '12 ' xor-hex-encrypt
check "bad hex pair" 2 "" "zelvora-cli: '\$9G' is not a valid integer value." "9G" not-hex-decrypt
# "abc" XOR the first key-stream bytes B2 39 63 of the published key 01 02 03 04 05: D3 5B 00.
check "rc4 under a given key" 0 "$(hex '01sA')" "" "abc" --rc4-key 0102030405 rc4-encrypt
check "rc4 deciphers" 0 "$(hex 'abc')" "" "01sA" --rc4-key 0102030405 rc4-decrypt
check "crc32 line" 0 "$(hex 'CRC32 : 00000000352441C2')" "" "abc" crc32
check "md5 digest" 0 "$(hex '900150983cd24fb0d6963f7d28e17f72')" "" "abc" md5

# --version, --help and --list
version=$("$cli" --version)
if [ "$(printf '%s\n' "$version" | head -n 1)" = "zelvora-cli (Zelvora) 1.2.0.0" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL version: $version"; fi
if "$cli" --help | grep -q '^Usage: zelvora-cli \[OPTION\]... COMMAND \[FILE\]$'; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL help"; fi
list=$("$cli" --list)
if [ "$(printf '%s\n' "$list" | wc -l)" = 36 ] &&
   printf '%s\n' "$list" | grep -qx $'base64-encode\tto Base64\tupper -> lower' &&
   printf '%s\n' "$list" | grep -qx $'mac-address\tMac Address\tnone -> upper'; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL list:"
  printf '%s\n' "$list"
fi

# Every listed command runs on a small text and ends in one of its documented ways.
while IFS=$'\t' read -r name _; do
  printf 'QUJD' | "$cli" "$name" >/dev/null 2>"$work/err"
  status=$?
  case $status in
    0 | 1 | 2) passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)); echo "FAIL $name exited $status: $(cat "$work/err")" ;;
  esac
done <<<"$list"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
