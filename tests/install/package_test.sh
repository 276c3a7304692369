#!/bin/bash
# Builds the Debian package with CPack, checks its name and version, unpacks it and checks the
# unpacked tree as an installed one; its executables are stripped, and lintian finds no error and
# no warning in it.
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
bash "$here/check_docs.sh" "$work/root" "$version"
for exe in "${@:2}"; do
  if readelf -SW "$work/root/usr/bin/$exe" | grep -q '\.debug_'; then
    echo "FAIL: usr/bin/$exe carries debug information"
    exit 1
  fi
done
if command -v lintian >/dev/null; then
  # E: errors, W: warnings; I: (information) and lintian's own notes pass.
  findings=$(lintian --fail-on none "$deb" 2>&1 | grep -E '^[EW]: ' || true)
  if [[ -n $findings ]]; then
    echo "FAIL: lintian on $(basename "$deb"):"
    echo "$findings"
    exit 1
  fi
fi
