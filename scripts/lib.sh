# Shared by the project's scripts: installs the Debian packages the build and
# the tests need, when they are missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"

# Everything the build and the test suite use, from Debian's archive.
PACKAGES=(
  cmake make g++ python3 googletest libgtest-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 wine64
  mandoc groff-base man-db unzip binutils dosbox
  clang-14 libclang-rt-14-dev python3-pefile strace util-linux musl-dev
)
# What only the test suite uses.
TEST_PACKAGES=(lintian)

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# Makes the Debian package and the release zip in <build>/packages.
package() {
  rm -rf "$1/packages"
  (cd "$1" && cpack -G DEB >/dev/null && cpack --config CPackReleaseConfig.cmake >/dev/null)
}

configure_and_build() {
  ensure_packages "${PACKAGES[@]}"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
  # dist/: the four deliverables with SHA256SUMS, the Debian package of the
  # native tools, the release zip and the Linux tar.gz.
  package "$BUILD"
  rm -rf "$ROOT/dist"
  mkdir -p "$ROOT/dist"
  cp "$BUILD"/release/* "$BUILD"/packages/* "$BUILD"/linux/*.tar.gz "$ROOT/dist/"
}
