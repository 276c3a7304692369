#!/bin/bash
# Installs the build into a temporary root (DESTDIR, prefix /usr) and checks what was installed.
# usage: install_test.sh BUILD_DIR VERSION EXECUTABLE...
set -eu
build=$1
shift
here=$(dirname "$0")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
bash "$here/check_tree.sh" "$root" "$@"
bash "$here/check_docs.sh" "$root" "$1"
