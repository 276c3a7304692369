#!/bin/bash
# The build's _FORTIFY_SOURCE: level 2 where nothing sets one, and the level that the build's
# flags (as Debian's dpkg-buildflags gives them) or the compiler itself sets left as it is, with
# no -U_FORTIFY_SOURCE after it; none in a Debug build. Each case configures the source tree (the
# command line alone) in a folder of its own and reads the compile commands.
# usage: fortify_test.sh SOURCE_DIR CXX_COMPILER
set -u
source=$1 compiler=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A compiler that defines a level of itself, as some distributions' compilers do.
printf '#!/bin/sh\nexec "%s" -D_FORTIFY_SOURCE=3 "$@"\n' "$compiler" >"$work/fortifying-c++"
chmod +x "$work/fortifying-c++"

# name | build type | CXXFLAGS | compiler | the _FORTIFY_SOURCE words of every compile command
while IFS='|' read -r name type flags cxx expected; do
  build=$work/${name// /-}
  if ! cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS="$flags" \
       -DCMAKE_CXX_COMPILER="$cxx" -DZELVORA_GUI=OFF -DBUILD_TESTING=OFF \
       -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build.log" 2>&1; then
    fail "$name: cmake: $(tail -n 5 "$build.log")"
    continue
  fi
  while IFS= read -r command; do
    got=$(grep -oE -- '-[DU]_FORTIFY_SOURCE(=[0-9]+)?' <<<"$command" | tr '\n' ' ')
    [[ $got == "$expected" ]] || { fail "$name: '$got' instead of '$expected' in: $command"; break; }
  done < <(grep '"command"' "$build/compile_commands.json")
done <<CASES
nothing set|RelWithDebInfo||$compiler|-D_FORTIFY_SOURCE=2 
the distribution's level 3|RelWithDebInfo|-g -O2 -D_FORTIFY_SOURCE=3|$compiler|-D_FORTIFY_SOURCE=3 
the distribution's level 2|Release|-O2 -D_FORTIFY_SOURCE=2|$compiler|-D_FORTIFY_SOURCE=2 
a level the compiler defines|RelWithDebInfo||$work/fortifying-c++|
a plain Debug build|Debug||$compiler|
CASES

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "_FORTIFY_SOURCE as the distribution or the build sets it"
