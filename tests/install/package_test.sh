#!/bin/bash
# Builds the Debian package with CPack, checks its name and version, unpacks it and checks the
# unpacked tree as an installed one.
# usage: package_test.sh BUILD_DIR VERSION EXECUTABLE...
set -eu
build=$1 version=$2
shift
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
debs=("$work"/out/*.deb)
[[ -f ${debs[0]} ]] || { echo "FAIL: no .deb made"; exit 1; }
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == zelvora ]] || { echo "FAIL: package name"; exit 1; }
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
  { echo "FAIL: package version $(dpkg-deb -f "$deb" Version), not $version"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
bash "$here/check_tree.sh" "$work/root" "$@"
