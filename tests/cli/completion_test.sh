#!/usr/bin/env bash
# The shell completions made at build time: bash completes commands, options, files where a file
# goes and nothing after the FILE; zsh reads its completion, which offers every command.
# usage: completion_test.sh BASH_COMPLETION ZSH_COMPLETION ZELVORA_CLI
set -u
bash_completion=$1 zsh_completion=$2 cli=$3
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/photo.png"

# bash-completion's functions (Debian: bash-completion) are what the completion calls.
source /usr/share/bash-completion/bash_completion || { echo "FAIL: no bash-completion"; exit 1; }
source "$bash_completion"
compopt() { :; }  # outside a real completion, as bash runs it

# The words bash offers for the line; the last word is the one being completed.
offered() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
  _zelvora_cli zelvora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} > 0)) && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

# line | words offered
while IFS='|' read -r line expected; do
  got=$(offered "$line")
  [[ $got == "$expected" ]] || fail "'$line' offers '$got', not '$expected'"
done <<CASES
zelvora-cli base64-e|base64-encode 
zelvora-cli --key 12 md|md5 
zelvora-cli --key=12 xor-hex-e|xor-hex-encrypt 
zelvora-cli --ke|--key-file= --key= 
zelvora-cli --rc4-|--rc4-key-file= --rc4-key= 
zelvora-cli md5 $work/pho|$work/photo.png 
zelvora-cli -o $work/pho|$work/photo.png 
zelvora-cli --key |
zelvora-cli md5 $work/photo.png |
zelvora-cli --text=UTF-16L|UTF-16LE 
CASES

# Every command of --list, and nothing else, is offered for an empty command word.
commands=$("$cli" --list | grep -v '^# ' | cut -f1 | sort | tr '\n' ' ')
[[ $(offered "zelvora-cli ") == "$commands" ]] || fail "the commands offered are not those of --list"

if command -v zsh >/dev/null; then
  zsh -n "$zsh_completion" || fail "zsh cannot read $zsh_completion"
  for name in $commands; do
    grep -q "^    '$name:" "$zsh_completion" || fail "zsh completion lacks $name"
  done
fi

if ((failed > 0)); then
  echo "$failed check(s) failed"
  exit 1
fi
echo "completions complete"
