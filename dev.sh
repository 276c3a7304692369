#!/usr/bin/env bash
# Set-up, build and the usual ways to run Zelvora on Debian 12.
#   ./dev.sh run     install what is missing, build, start the program
#   ./dev.sh test    install what is missing, refuse a tracked merge leftover, check the sources'
#                    formatting, build, run every test, build the Debian packages and check them
#                    (lintian, smoke tests), then
#                    the tests again built with AddressSanitizer and UndefinedBehaviorSanitizer,
#                    then each fuzz target from a fixed seed over its committed inputs
#   ./dev.sh package install what is missing, build the Debian packages in build-deb/ and check them
#   ./dev.sh format  format the sources with clang-format (.clang-format at the root)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-l10n-tools qt6-translations-l10n locales
  fonts-nanum fonts-wine
  libgtest-dev libgmock-dev
  zlib1g-dev libssl-dev
  xvfb xauth openbox dbus at-spi2-core qt6-gtk-platformtheme python3-pyqt6
  desktop-file-utils appstream dpkg-dev
  build-essential debhelper devscripts autopkgtest x11-utils fontconfig
  libbenchmark-dev libisal-dev libmodpbase64-dev
  clang libclang-rt-14-dev clang-format
  hyperfine lintian scdoc strace gettext
  bash-completion zsh
)

install_missing() {
  local missing=() package
  for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# The window's Korean is tested under a Korean locale, which glibc has only once generated.
generate_korean_locale() {
  locale -a 2>/dev/null | grep -qix 'ko_KR.utf8' && return
  echo "Generating the locale ko_KR.UTF-8"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i ko_KR -f UTF-8 ko_KR.UTF-8
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVORA_WERROR=ON >/dev/null
  cmake --build build
}

# The Debian packages, built from a copy of the tracked files in build-deb/ and checked there.
packages() {
  local started=$SECONDS
  bash tests/install/debian_test.sh build-deb
  echo "Debian packages built and checked in $((SECONDS - started)) s (build-deb/)"
}

# The same tests in a second tree, built with the address and undefined-behaviour sanitizers; any
# report ends its test with a failure.
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_sanitized() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVORA_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" >/dev/null
  cmake --build build-asan
}

# The project's own C++ sources: those git tracks (generated ones live in the build trees).
sources() {
  git ls-files -z -- '*.cpp' '*.h'
}

# Fails, naming each file and line, when clang-format would change a source.
check_format() {
  sources | xargs -0 clang-format --dry-run --Werror
}

# Fails, naming each file, when git tracks what a merge or a patch left behind.
check_no_leftovers() {
  local leftovers
  leftovers=$(git ls-files -- '*.orig' '*.rej' '*.BACKUP.*' '*.BASE.*' '*.LOCAL.*' '*.REMOTE.*')
  [ -z "$leftovers" ] && return
  echo "Merge leftovers are tracked; remove them from git:" >&2
  echo "$leftovers" >&2
  return 1
}

case "${1:-}" in
  run)
    install_missing
    build
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      echo "No display: Zelvora is a desktop program and needs a window system." >&2
      echo "Start it under a virtual display with: xvfb-run ./build/app/Zelvora" >&2
      exit 1
    fi
    exec ./build/app/Zelvora
    ;;
  format)
    install_missing
    sources | xargs -0 clang-format -i
    ;;
  test)
    install_missing
    check_no_leftovers
    check_format
    generate_korean_locale
    build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
    packages
    build_sanitized
    # The huge-input tests measure memory, which the sanitizers' own bookkeeping would swamp.
    (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -LE huge)
    fuzz/run
    ;;
  package)
    install_missing
    packages
    ;;
  *)
    echo "usage: ./dev.sh run | test | package | format" >&2
    exit 64
    ;;
esac
