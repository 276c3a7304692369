#!/bin/bash
# Checks the documents of an installed tree (the root under which usr/ lies): the manual pages
# (when the build made them; the command line's in Korean too) read without a complaint from man,
# the shell completions are where bash-completion and zsh look, the copyright is in Debian's
# machine-readable form with the project's licence, and the changelog's first entry is this
# version.
# usage: check_docs.sh ROOT VERSION
set -u
root=$1 version=$2
usr=$root/usr
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in zelvora-cli zelvora; do
  file=$usr/share/man/man1/$page.1.gz
  if [[ ! -f $file ]]; then
    command -v scdoc >/dev/null && fail "missing $file"
    continue
  fi
  gzip -t "$file" || fail "$file is no gzip file"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns about $file: $warnings"
  fi
  zcat "$file" | grep -q "^\.TH \"$page\" \"1\"" || fail "$file is not the page $page(1)"
  zcat "$file" | grep -q 'not those of RFC 4648' ||
    fail "$file does not say that the Base16, Base32 and Base8 digits are the tool's own"
done

# The command line's page in Korean, found by man -L ko.
page=$usr/share/man/ko/man1/zelvora-cli.1.gz
if [[ -f $usr/share/man/man1/zelvora-cli.1.gz && ! -f $page ]]; then
  fail "missing $page"
elif [[ -f $page ]]; then
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns about $page: $warnings"
    shown=$(MANPATH=$usr/share/man MANWIDTH=80 man -L ko zelvora-cli 2>/dev/null)
    [[ $shown == *"이름"*"zelvora-cli - Zelvora 창처럼"* ]] || fail "man -L ko zelvora-cli shows no Korean page"
  fi
  zcat "$page" | grep -q '^\.TH "zelvora-cli" "1"' || fail "$page is not the page zelvora-cli(1)"
  zcat "$page" | grep -q 'RFC 4648의 숫자가 아닌' ||
    fail "$page does not say that the Base16, Base32 and Base8 digits are the tool's own"
fi

[[ -f $usr/share/bash-completion/completions/zelvora-cli ]] || fail "no bash completion"
[[ -f $usr/share/zsh/vendor-completions/_zelvora-cli ]] || fail "no zsh completion"

copyright=$usr/share/doc/zelvora/copyright
if [[ -f $copyright ]]; then
  head -n 1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
  grep -qx 'License: Expat' "$copyright" || fail "$copyright does not name the licence"
else
  fail "missing $copyright"
fi
changelog=$usr/share/doc/zelvora/changelog.gz
if [[ -f $changelog ]]; then
  [[ $(zcat "$changelog" | dpkg-parsechangelog -l - -S Version) == "$version" ]] ||
    fail "$changelog does not begin with version $version"
else
  fail "missing $changelog"
fi

if ((failures > 0)); then
  echo "$failures check(s) of the documents failed"
  exit 1
fi
echo "documents under $root are complete"
