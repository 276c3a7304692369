#!/bin/bash
# Checks an installed tree (the root under which usr/ lies): the desktop entry, the metainfo and
# the icon's seven sizes and its scalable drawing are where the desktop looks for them, the
# executables and the window's and the command line's translations are there (the command line
# finding its own from where it is installed), and
# desktop-file-validate and appstreamcli pass on them.
# usage: check_tree.sh ROOT VERSION EXECUTABLE...
set -u
root=$1 version=$2
shift 2
usr=$root/usr
id=example.zelvora.Zelvora
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$metainfo"; do [[ -f $f ]] || fail "missing $f"; done
for exe in "$@"; do [[ -x $usr/bin/$exe ]] || fail "missing executable usr/bin/$exe"; done
# The window's Korean.
[[ " $* " != *" zelvora "* || -s $usr/share/zelvora/translations/zelvora_ko.qm ]] ||
  fail "missing usr/share/zelvora/translations/zelvora_ko.qm"
# The command line's Korean, where gettext looks for it.
[[ " $* " != *" zelvora-cli "* || -s $usr/share/locale/ko/LC_MESSAGES/zelvora-cli.mo ]] ||
  fail "missing usr/share/locale/ko/LC_MESSAGES/zelvora-cli.mo"
if [[ " $* " == *" zelvora-cli "* ]]; then
  help=$(env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 LANGUAGE=ko "$usr/bin/zelvora-cli" --help)
  [[ $help == "사용법: "* ]] || fail "usr/bin/zelvora-cli finds no Korean: ${help%%$'\n'*}"
fi

# The window's command is `zelvora`, a relative link to the program file Zelvora: the dialogs'
# title and the window's class come from the name of the file the system runs, and must stay
# "Zelvora".
window=$usr/bin/zelvora
if [[ -e $window || -L $window ]]; then
  if [[ ! -L $window ]]; then
    fail "usr/bin/zelvora is no link to the program file Zelvora"
  else
    link=$(readlink "$window")
    [[ $link != /* ]] || fail "usr/bin/zelvora links to the absolute $link"
    program=$(readlink -f "$window")
    [[ $(basename "$program") == Zelvora ]] || fail "usr/bin/zelvora runs $program, not a file named Zelvora"
    [[ -f $program && -x $program ]] || fail "usr/bin/zelvora links to $link, which is no program"
  fi
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20, its colour type is byte
# 25 (6: red, green, blue and alpha, 8 bits each: 32-bit colour).
for size in 16 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/zelvora.png
  if [[ ! -f $icon ]]; then
    fail "missing $icon"
    continue
  fi
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  type=$(od -An -tu1 -j25 -N1 "$icon" | tr -d ' ')
  [[ $w == "$size" && $h == "$size" ]] || fail "$icon is ${w}x${h}"
  [[ $type == 6 ]] || fail "$icon has colour type $type, not 6 (RGBA)"
done

svg=$usr/share/icons/hicolor/scalable/apps/zelvora.svg
if [[ ! -f $svg ]]; then
  fail "missing $svg"
elif ! python3 -c 'import sys, xml.etree.ElementTree as t
root = t.parse(sys.argv[1]).getroot()
sys.exit(root.tag != "{http://www.w3.org/2000/svg}svg")' "$svg"; then
  fail "$svg is no SVG document"
fi

if [[ -f $desktop ]]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  grep -qx 'Name=Zelvora' "$desktop" || fail "desktop entry is not named Zelvora"
  grep -qx 'Icon=zelvora' "$desktop" || fail "desktop entry does not name the icon"
  # The window's class under X is the program's application title ("Zelvora").
  grep -qx 'StartupWMClass=Zelvora' "$desktop" || fail "desktop entry does not name the window class"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [[ -x $usr/bin/$exec_name || " $* " != *" $exec_name "* ]] ||
    fail "desktop entry starts $exec_name, which is not installed"
fi
if [[ -f $metainfo ]]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree $root"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
  grep -q '<lang percentage="100">ko</lang>' "$metainfo" || fail "metainfo does not name Korean"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed tree under $root is complete and valid"
