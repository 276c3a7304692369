#!/usr/bin/env bash
# The shell completions made at build time: bash and zsh complete commands, options, files where a
# file goes (every FILE of md5 and crc32, the one FILE of any other command) and nothing after the
# FILE of a command that takes one; zsh's completion offers every command.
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
zelvora-cli base64-encode $work/photo.png |
zelvora-cli base64-encode $work/photo.png $work/pho|
zelvora-cli md5 $work/photo.png $work/pho|$work/photo.png 
zelvora-cli md5 a b c $work/pho|$work/photo.png 
zelvora-cli crc32 -o sums $work/photo.png $work/pho|$work/photo.png 
zelvora-cli btnEnMD5 $work/photo.png $work/pho|$work/photo.png 
zelvora-cli md5 --check $work/photo.png $work/pho|$work/photo.png 
zelvora-cli -- md5 a $work/pho|$work/photo.png 
zelvora-cli --key=1 xor-hex-encrypt a $work/pho|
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
  # An interactive zsh on a terminal completes each line with Tab; a key of its own then writes
  # the line as the completion left it to a file and says so on the terminal, which is read up
  # to that word.
  mkdir "$work/functions"
  cp "$zsh_completion" "$work/functions/_zelvora-cli"
  while IFS='|' read -r line expected; do
    got=$(cd "$work" && WORK=$work LINE=$line zsh -f <<'ZSH'
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "fpath=($WORK/functions \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell 'left() { print -r -- "$BUFFER" >line; BUFFER=; print -n "@@"; print "left@@"; }'
zpty -w shell 'zle -N left; bindkey "^X" left'
zpty -w -n shell "$LINE"$'\t'$'\C-x'
zpty -r shell said '*@@left@@*'
zpty -d shell
cat line
ZSH
)
    [[ $got == "$expected" ]] || fail "zsh: '$line' becomes '$got', not '$expected'"
  done <<ZSH_CASES
zelvora-cli base64-e|zelvora-cli base64-encode 
zelvora-cli base64-encode pho|zelvora-cli base64-encode photo.png 
zelvora-cli base64-encode photo.png pho|zelvora-cli base64-encode photo.png pho
zelvora-cli md5 photo.png pho|zelvora-cli md5 photo.png photo.png 
zelvora-cli crc32 a b pho|zelvora-cli crc32 a b photo.png 
zelvora-cli btnEnCRC32 -o sums a pho|zelvora-cli btnEnCRC32 -o sums a photo.png 
ZSH_CASES
fi

if ((failed > 0)); then
  echo "$failed check(s) failed"
  exit 1
fi
echo "completions complete"
