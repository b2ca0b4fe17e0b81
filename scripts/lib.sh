# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Shared by the project's scripts: installs the Debian packages the build and
# the tests need, when they are missing.
set -euo pipefail

# Each grep and awk here matches text in the C locale's rules (LC_ALL=C), as
# in the user's locale a letter may not be what it is in ASCII (Turkish I).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"

# What building everything (the tests' own programs included) takes, from
# Debian's archive; with, for each other Linux machine (linux_architectures
# below), its cross g++ and its C library: its musl through dpkg's multi-arch
# (BUILD_ARCHITECTURES), or, where only Debian 13 has it, Debian 13's
# (DEBIAN13_MUSL, fetch_debian13_musl), or its glibc as Debian packs it for
# cross compilers; rpmbuild, and makepkg with what it packs with, for the RPMs
# and the Arch Linux packages.
BUILD_PACKAGES=(
  cmake ninja-build make g++ python3 python3-dev python3-setuptools googletest libgtest-dev
  binutils musl-dev fakeroot
  rpm makepkg libarchive-tools zstd
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  clang-14 libclang-rt-14-dev lld-14 llvm-14
)
BUILD_ARCHITECTURES=()
DEBIAN13_MUSL=()
# Where fetch_debian13_musl unpacks Debian 13's musl; configure is told
# (-DMusl_ROOT, cmake/FindMusl.cmake).
MUSL_ROOT="$BUILD/musl"

# The rows of the table of Linux machines (targets/linux_architectures.txt, which
# says what each column means) other than this machine's, one a line.
linux_architectures() {
  LC_ALL=C grep -v '^#' "$ROOT/targets/linux_architectures.txt" |
    LC_ALL=C awk -v host="$(dpkg --print-architecture)" '$2 != host'
}
while read -r _ architecture triplet library _; do
  # The library's packages link the machine's glibc, whatever its tools take.
  BUILD_PACKAGES+=("g++-${triplet//_/-}" "libc6-dev-$architecture-cross")
  if [ "${library%@trixie}" != "$library" ]; then
    DEBIAN13_MUSL+=("$architecture ${library%@trixie} $triplet")
  elif [ "$library" != glibc ]; then
    BUILD_PACKAGES+=("musl-dev:$architecture")
    BUILD_ARCHITECTURES+=("$architecture")
  fi
done < <(linux_architectures)
# What running the test suite takes besides (the browser page runs in Chromium
# by its driver and Selenium, in Firefox by npm's puppeteer-core under node, in
# WebKit by its driver and Selenium on a display of xvfb-run's; Pillow reads
# its screenshots; reuse checks that each file says its licence, file that
# each Linux program is static; the man pages' examples run GNU parallel;
# locales holds the Turkish locale's sources, from which the test of the apt
# sources' reading makes that locale; rpmlint checks the RPMs, pacman installs
# the Arch Linux packages in their tests; pkgconf's pkg-config reads the
# library's installed pkg-config file, and dpkg-dev's dpkg-shlibdeps the glibc
# it needs); the
# 32-bit Wine and the emulated CPUs come from tests/runtime/install_runtime.sh,
# npm's packages from install_npm_packages.
TEST_PACKAGES=(
  mandoc groff-base man-db unzip dosbox python3-pefile strace util-linux lintian
  chromium chromium-driver python3-selenium python3-pil
  firefox-esr webkit2gtk-driver xvfb xauth
  reuse file parallel locales python3-venv python3-distributed python3-mypy
  pkgconf dpkg-dev
  rpmlint pacman-package-manager
)
# node and npm, from Debian where this machine has no npm of its own (another
# node's package may hold both, and keep Debian's out).
NPM_PACKAGES=(nodejs npm)

APT=(apt-get -o DPkg::Lock::Timeout=900)

# as_root COMMAND...: runs it as root (through sudo when this is not root).
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_architecture ARCHITECTURE: dpkg installs that machine's packages
# beside this one's (multi-arch); ensure_packages reads the archive's lists
# again before it installs any.
ensure_architecture() {
  if ! dpkg --print-foreign-architectures | LC_ALL=C grep -qx "$1"; then
    echo "Adding the $1 architecture to dpkg"
    as_root dpkg --add-architecture "$1"
  fi
}

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | LC_ALL=C grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local options=()
    if [ -n "${NO_RECOMMENDS:-}" ]; then options=(--no-install-recommends); fi
    as_root "${APT[@]}" update -qq
    as_root env DEBIAN_FRONTEND=noninteractive "${APT[@]}" install -y -qq "${options[@]}" "${missing[@]}"
  fi
}

# debian13_download FOLDER ARCHITECTURE PACKAGE...: downloads those packages
# of Debian 13 for that machine into FOLDER, out of the archive that this
# machine's apt sources name for its own release (tests/runtime/apt_archive.sh
# stops where they name none), and only there, with a private apt
# configuration: nothing of Debian 13 is installed.
debian13_download() {
  local folder="$1" architecture="$2"
  shift 2
  local archive apt_dir
  archive="$("$ROOT/tests/runtime/apt_archive.sh")"
  apt_dir="$folder/apt"
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources/trixie.sources" <<EOF
Types: deb
URIs: $archive
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
                 -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                 -o Dir::Etc::Preferences=/dev/null -o "Dir::Etc::PreferencesParts=$apt_dir/sources"
                 -o "APT::Architectures::=$architecture" -o APT::Get::List-Cleanup=false
                 -o APT::Sandbox::User=root)
  echo "Fetching $* from Debian 13 ($archive)"
  apt-get "${private[@]}" update -qq
  (cd "$folder" && apt-get "${private[@]}" download -qq "$@")
  rm -rf "$apt_dir"
}

# fetch_debian13_musl: Debian 13's musl-dev of each machine of DEBIAN13_MUSL,
# unpacked into MUSL_ROOT (its headers, start files and libc.a), never
# installed. Debian 12's binutils for these machines
# cannot read the debug sections of Debian 13's objects (its ld crashes on
# them), so those sections go, and nothing else: the code is musl's as Debian
# built it. A second run finds it there and fetches nothing.
fetch_debian13_musl() {
  local row architecture library triplet work object
  for row in "${DEBIAN13_MUSL[@]}"; do
    read -r architecture library triplet <<<"$row"
    if [ -f "$MUSL_ROOT/usr/lib/$library/libc.a" ]; then continue; fi
    work="$MUSL_ROOT/fetch-$architecture"
    rm -rf "$work"
    mkdir -p "$work"
    debian13_download "$work" "$architecture" "musl-dev:$architecture"
    dpkg-deb -x "$work"/musl-dev_*.deb "$work/unpacked"
    for object in "$work/unpacked/usr/lib/$library"/*.o "$work/unpacked/usr/lib/$library"/*.a; do
      "$triplet-objcopy" --strip-debug "$object"
    done
    mkdir -p "$MUSL_ROOT/usr/include" "$MUSL_ROOT/usr/lib"
    rm -rf "$MUSL_ROOT/usr/include/$library" "$MUSL_ROOT/usr/lib/$library"
    mv "$work/unpacked/usr/include/$library" "$MUSL_ROOT/usr/include/"
    mv "$work/unpacked/usr/lib/$library" "$MUSL_ROOT/usr/lib/"
    rm -rf "$work"
  done
}

# install_npm_packages FOLDER: npm's packages of the browser tests, at the
# versions tests/harness/npm/package-lock.json pins, into FOLDER/node_modules
# (the build folder's npm/, where the tests look); none of them downloads a
# browser. Later runs that find them as pinned fetch nothing.
install_npm_packages() {
  local folder=$1
  if ! command -v npm >/dev/null; then ensure_packages "${NPM_PACKAGES[@]}"; fi
  mkdir -p "$folder"
  if ! cmp -s "$ROOT/tests/harness/npm/package-lock.json" "$folder/package-lock.json" ||
     [ ! -d "$folder/node_modules" ]; then
    cp "$ROOT/tests/harness/npm/package.json" "$ROOT/tests/harness/npm/package-lock.json" "$folder/"
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Builds everything: configure fails (REQUIRE_ALL) if anything at all would
# be left out. Everything is built at the release's instant, which configure
# writes into release_epoch (the release date's midnight UTC: the banners show
# 01:00:00 GMT+01:00 on that date), or at the builder's own SOURCE_DATE_EPOCH,
# so that anyone who builds the tagged sources gets the same dist/.
configure_and_build() {
  local architecture
  for architecture in "${BUILD_ARCHITECTURES[@]}"; do ensure_architecture "$architecture"; done
  ensure_packages "${BUILD_PACKAGES[@]}"
  fetch_debian13_musl
  # Debian's own python3, which has the python3-* packages installed here,
  # whatever python3 comes first on PATH.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREQUIRE_ALL=ON \
        "-DMusl_ROOT=$MUSL_ROOT" -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(cat "$BUILD/release_epoch")}"
  export SOURCE_DATE_EPOCH
  cmake --build "$BUILD" -j "$(nproc)"
  # dist/: the Debian packages, the release zip and the Linux tar.gz files,
  # and the four Windows and DOS programs with their SHA256SUMS, as the build
  # makes them in its own dist/.
  cmake --build "$BUILD" --target dist >/dev/null
  rm -rf "$ROOT/dist"
  cp -R "$BUILD/dist" "$ROOT/dist"
}
