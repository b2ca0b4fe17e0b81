# Shared by the project's scripts: installs the Debian packages the build and
# the tests need, when they are missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"

# What building everything (the tests' own programs included) takes, from
# Debian's archive.
BUILD_PACKAGES=(
  cmake make g++ python3 googletest libgtest-dev binutils musl-dev fakeroot
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  clang-14 libclang-rt-14-dev
)
# What running the test suite takes besides; the 32-bit Wine and the emulated
# CPUs come from tests/runtime/install_runtime.sh.
TEST_PACKAGES=(
  mandoc groff-base man-db unzip dosbox python3-pefile strace util-linux lintian
)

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
    local apt=(apt-get -o DPkg::Lock::Timeout=900)
    local options=()
    if [ -n "${NO_RECOMMENDS:-}" ]; then options=(--no-install-recommends); fi
    $sudo "${apt[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${options[@]}" "${missing[@]}"
  fi
}

configure_and_build() {
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
  # dist/: the Debian package, the release zip and the Linux tar.gz, and the
  # four Windows and DOS programs with their SHA256SUMS, as the build makes
  # them in its own dist/.
  cmake --build "$BUILD" --target dist >/dev/null
  rm -rf "$ROOT/dist"
  cp -R "$BUILD/dist" "$ROOT/dist"
}
