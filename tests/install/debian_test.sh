#!/bin/bash
# Builds the Debian packages as Debian builds them (dpkg-buildpackage -b), from a copy of the
# source tree that holds only the files git tracks or would track (so no build tree of the
# developer's goes in), then checks them: what each package holds and depends on, the installed
# tree as the desktop's tools read it, the hardening, lintian on the .changes (no error, no
# warning), and the autopkgtest smoke tests (debian/tests) run on the unpacked packages; then a
# binNMU of the same source (a rebuild's entry on top of debian/changelog) builds too.
# usage: debian_test.sh OUT_DIR     (the packages, lintian's report and the build log stay there)
set -euo pipefail
out=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The files git tracks or would track, copied into the folder $1.
copy_tree() {
  mkdir -p "$1"
  (cd "$tree" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$tree" && while IFS= read -r -d '' file; do
      [[ -e $file || -L $file ]] && printf '%s\0' "$file"
    done) |
    tar -C "$tree" --null -T - -cf - | tar -C "$1" -xf -
}

# Builds the binary packages of the source tree $1 beside it, the log in $2; the tests ran in the
# build trees already, so here the packages are built without them. The jobs are as many as
# DEB_BUILD_OPTIONS's parallel= allows, or one a processor.
jobs=$(sed -n 's/.*parallel=\([0-9][0-9]*\).*/\1/p' <<<"${DEB_BUILD_OPTIONS:-}")
build_packages() {
  if ! (cd "$1" && DEB_BUILD_OPTIONS="nocheck parallel=${jobs:-$(nproc)}" \
        dpkg-buildpackage -us -uc -b --build-profiles=nocheck) >"$2" 2>&1; then
    tail -n 40 "$2"
    echo "FAIL: dpkg-buildpackage (the whole log: $2)"
    exit 1
  fi
}

rm -rf "$out"
copy_tree "$out/src"
version=$(dpkg-parsechangelog -l "$out/src/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
build_packages "$out/src" "$out/build.log"

window=$out/zelvora_${version}_${arch}.deb
cli=$out/zelvora-cli_${version}_${arch}.deb
changes=$out/zelvora_${version}_${arch}.changes
for file in "$window" "$cli" "$changes"; do
  [[ -f $file ]] || { echo "FAIL: dpkg-buildpackage made no $(basename "$file")"; exit 1; }
done

# The command line depends on nothing of Qt or of a window system; the window on the fonts its
# layout is drawn in and on Qt.
cli_depends=$(dpkg-deb -f "$cli" Depends)
window_depends=$(dpkg-deb -f "$window" Depends)
if grep -Eiq 'qt|libx|xcb|libgl|font' <<<"$cli_depends"; then
  fail "zelvora-cli depends on $cli_depends"
fi
for package in fonts-nanum fonts-wine libqt6widgets6; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$window_depends" || fail "zelvora does not depend on $package"
done

# Each package holds its own program and documents and nothing of the other's.
dpkg-deb -c "$cli" | grep -Eq '/(libexec|applications|metainfo|icons)/|/zelvora\.1' &&
  fail "zelvora-cli holds a part of the window"
dpkg-deb -c "$window" | grep -Eq 'zelvora-cli' && fail "zelvora holds a part of the command line"

root=$out/root
for deb in "$window" "$cli"; do dpkg-deb -x "$deb" "$root"; done
bash "$here/check_tree.sh" "$root" "$version" zelvora zelvora-cli || fail "the installed tree"
for package in zelvora zelvora-cli; do
  for doc in copyright changelog.gz; do
    [[ -f $root/usr/share/doc/$package/$doc ]] || fail "no usr/share/doc/$package/$doc"
  done
done
bash "$here/check_docs.sh" "$root" "$version" || fail "the documents"
programs=("$root/usr/libexec/zelvora/Zelvora" "$root/usr/bin/zelvora-cli")
for program in "${programs[@]}"; do
  readelf -SW "$program" | grep -q '\.debug_' && fail "${program#"$root"} carries debug information"
done
bash "$here/hardening_test.sh" "${programs[@]}" || fail "the hardening"

# E: errors, W: warnings; I: (information) and lintian's own notes pass.
lintian --fail-on none --info "$changes" >"$out/lintian.txt" 2>&1 || true
if grep -Eq '^[EW]: ' "$out/lintian.txt"; then
  fail "lintian on $(basename "$changes"):"
  grep -E '^[EW]: ' "$out/lintian.txt"
fi

# The smoke tests, as autopkgtest runs them, on the programs of the unpacked packages: each must
# pass, and one without the restriction allow-stderr must write nothing to standard error.
control=$out/src/debian/tests/control
for test in $(sed -n 's/^Tests: *//p' "$control"); do
  restrictions=$(awk -v test="$test" '/^Tests:/ { this = ($2 == test) }
                                      this && /^Restrictions:/ { print }' "$control")
  if ! PATH=$root/usr/bin:$PATH AUTOPKGTEST_TMP=$(mktemp -d -p "$out") \
       sh "$out/src/debian/tests/$test" >"$out/$test.log" 2>"$out/$test.err"; then
    cat "$out/$test.log" "$out/$test.err"
    fail "debian/tests/$test"
  elif [[ -s $out/$test.err && $restrictions != *allow-stderr* ]]; then
    cat "$out/$test.err"
    fail "debian/tests/$test writes to standard error, which autopkgtest counts as a failure"
  fi
done

# A rebuild as the archive makes one, a binNMU: its entry on top of debian/changelog (version
# +b1, binary-only) builds, and the packages carry that version, from the source of this one.
rebuild=$out/binnmu
copy_tree "$rebuild/src"
{
  echo "zelvora (${version}+b1) unstable; urgency=medium, binary-only=yes"
  echo
  echo "  * Binary-only non-maintainer upload for $arch; no source changes."
  echo "  * Rebuild against the libraries of the archive."
  echo
  echo " -- Zelvora maintainers <maintainers@zelvora.example>  $(dpkg-parsechangelog -l "$out/src/debian/changelog" -S Date)"
  echo
  cat "$out/src/debian/changelog"
} >"$rebuild/src/debian/changelog"
build_packages "$rebuild/src" "$rebuild/build.log"
for package in zelvora zelvora-cli; do
  deb=$rebuild/${package}_${version}+b1_${arch}.deb
  if [[ ! -f $deb ]]; then
    fail "the binNMU made no $(basename "$deb")"
  elif [[ $(dpkg-deb -f "$deb" Source) != "zelvora ($version)" ]]; then
    fail "$(basename "$deb") is built from $(dpkg-deb -f "$deb" Source), not zelvora ($version)"
  fi
done

for deb in "$window" "$cli"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "  Depends: $(dpkg-deb -f "$deb" Depends)"
done
if ((failures > 0)); then
  echo "$failures check(s) of the Debian packages failed"
  exit 1
fi
echo "the Debian packages build, are lintian-clean and pass their smoke tests"
