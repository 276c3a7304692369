#!/usr/bin/env bash
# The command line's catalogues (cli/po/LANGUAGE.po) against its sources, and the program in
# Korean: every text the sources mark has a translation that is neither empty nor fuzzy, no
# translation is left of a text the sources dropped, each keeps the %1, %2 places of its English,
# msgfmt takes the file as it stands; each translated manual page translates the English page as
# it stands; --help, a usage error and its hint are Korean under a Korean locale and English
# under C, and the command table's own messages are the same in both.
# usage: catalogue_test.sh CLI_SOURCE_DIR ZELVORA_CLI XGETTEXT_OPTION...
set -u
sources=$1 cli=$2
shift 2
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$sources" && xgettext "$@" -o "$work/template.pot" -- *.cpp *.h) ||
  { echo "FAIL: xgettext"; exit 1; }

# The %1 to %9 places of a text, in the order of their numbers.
places() { grep -o '%[1-9]' | sort -u | tr -d '\n'; }
export -f places

for po in "$sources"/po/*.po; do
  name=${po#"$sources"/}
  msgfmt --check -o /dev/null "$po" 2>"$work/msgfmt" || fail "$name: msgfmt: $(cat "$work/msgfmt")"
  # Each text of the sources translated: msgcmp counts an empty or fuzzy translation as none.
  msgcmp "$po" "$work/template.pot" 2>"$work/missing" ||
    fail "$name: texts of the sources without a translation:"$'\n'"$(cat "$work/missing")"
  # Each translation of a text the sources still have.
  msgcmp --use-untranslated "$work/template.pot" "$po" 2>"$work/stale" ||
    fail "$name: translations of texts the sources no longer have:"$'\n'"$(cat "$work/stale")"
  [[ -z $(msgattrib --only-obsolete "$po") ]] || fail "$name: obsolete entries (#~) are left"
  msgexec -i "$po" bash -c '
    [[ -z $MSGEXEC_MSGID ]] && exit 0
    [[ $(places <<<"$MSGEXEC_MSGID") == $(places) ]] ||
      { echo "the places of \"$MSGEXEC_MSGID\" differ in its translation" >&2; exit 1; }' ||
    fail "$name: a translation without the %N places of its English"
done

# Each translated manual page names the sum of the English page it translates: a change of the
# English page leaves it stale until it is translated and its sum written anew.
man=$sources/../man
for page in "$man"/*/*.scd; do
  english=$man/$(basename "$page")
  stamp=$(sed -n 's/^; translates \([0-9a-f]\{32\}\)$/\1/p' "$page")
  sum=$(md5sum <"$english" | cut -d' ' -f1)
  [[ $stamp == "$sum" ]] ||
    fail "${page#"$man"/} translates an English page of sum '$stamp'; man/$(basename "$page") is $sum now"
done

# The width of a text on a terminal: a Hangul syllable takes two columns.
columns() {
  local line=$1 wide
  wide=$(grep -oP '[\x{1100}-\x{11FF}\x{3130}-\x{318F}\x{AC00}-\x{D7A3}]' <<<"$line" | wc -l)
  echo $((${#line} + wide))
}

# LANG=C.UTF-8 with LANGUAGE=ko needs no Korean locale; LANG=ko_KR.UTF-8, where it is generated.
korean=("LANG=C.UTF-8 LANGUAGE=ko")
locale -a 2>/dev/null | grep -qix 'ko_KR.utf8' && korean+=("LANG=ko_KR.UTF-8 LANGUAGE=")
for setting in "${korean[@]}"; do
  read -ra environment <<<"$setting"
  help=$(env -u LC_ALL -u LC_MESSAGES "${environment[@]}" "$cli" --help)
  [[ $help == "사용법: zelvora-cli [OPTION]... COMMAND [FILE]"* ]] ||
    fail "$setting: --help is not Korean: ${help%%$'\n'*}"
  LC_ALL=C.UTF-8
  while IFS= read -r line; do
    (($(columns "$line") <= 80)) || fail "$setting: a line of --help wider than a terminal: $line"
  done <<<"$help"
  err=$(env -u LC_ALL -u LC_MESSAGES "${environment[@]}" "$cli" --frobnicate md5 2>&1 >/dev/null)
  status=$?
  expected="zelvora-cli: 알 수 없는 옵션: '--frobnicate'
zelvora-cli: 자세한 내용은 'zelvora-cli --help'를 실행해 보십시오."
  [[ $status == 64 && $err == "$expected" ]] || fail "$setting: a usage error ($status): $err"
done
english=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C "$cli" --help)
[[ $english == "Usage: zelvora-cli [OPTION]... COMMAND [FILE]"* ]] ||
  fail "LANG=C: --help is not English: ${english%%$'\n'*}"

# The command table's messages (a refusal, an error box) and the results are the system's own,
# the same in every language; only the line of the command line's own around them changes.
while IFS='|' read -r name input; do
  printf '%b' "$input" >"$work/in"
  env -u LC_ALL -u LANGUAGE LANG=C "$cli" "$name" <"$work/in" >"$work/out.c" 2>"$work/err.c"
  env -u LC_ALL LANG=C.UTF-8 LANGUAGE=ko "$cli" "$name" <"$work/in" >"$work/out.ko" 2>"$work/err.ko"
  cmp -s "$work/out.c" "$work/out.ko" || fail "$name: the result differs in Korean"
  [[ $(head -n 1 "$work/err.c") == "$(head -n 1 "$work/err.ko")" ]] ||
    fail "$name: its message differs in Korean: $(head -n 1 "$work/err.ko")"
done <<'CASES'
base64-encode|
base64-decode|SGVsbG8=\n
not-hex-decrypt|9G
uu-decode|begin
md5|abc
CASES

if ((failed > 0)); then
  echo "$failed check(s) of the catalogues failed"
  exit 1
fi
echo "the catalogues are complete and in step with the sources, and the program speaks Korean"
