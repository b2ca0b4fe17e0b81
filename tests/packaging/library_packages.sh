#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The library's Debian packages of each machine, libostrelmarrick0 and
# libostrelmarrick-dev: lintian reports nothing down to pedantic and
# experimental, with one override that gives its reason; each holds exactly
# the files Debian's library policy puts there, as root's, with the fields,
# shlibs, symbols and ldconfig trigger it asks for; the shared library is
# linked with glibc alone (libc.so.6, and on some machines its loader too),
# and on this machine its libc6 is the one dpkg-shlibdeps works out.
# Both are installed with dpkg into a throwaway root with a dpkg database of
# its own (the machine's architecture added to it where it is not this
# one's), and there a program is built against them by that machine's C
# compiler, through pkg-config and through a CMake project with
# find_package(OstrelMarrick), linked with the shared and the static
# library, and run (under the machine's emulator where it is not this one) on
# a real image: it lists and translates as the native ostrel does. Removing
# both leaves nothing behind.
# Usage: library_packages.sh <dist dir> <source dir> <version> <image> <ostrel>
#          <machine>...
# where a machine is <Debian architecture>=<C compiler>=<emulator>, the
# emulator empty for this machine.
set -euo pipefail
export LC_ALL=C
dist="$1" source="$2" version="$3" image="$4" ostrel="$5"
shift 5
fail() { echo "FAIL: $*"; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
native="$(dpkg --print-architecture)"
for tool in lintian:lintian pkg-config:pkgconf readelf:binutils cmake:cmake dpkg-shlibdeps:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null || fail "no ${tool%%:*} here (Debian: ${tool#*:})"
done

debs=()
for machine in "$@"; do
  architecture="${machine%%=*}"
  for package in libostrelmarrick0 libostrelmarrick-dev; do
    deb="$dist/${package}_${version}_$architecture.deb"
    [ -f "$deb" ] || fail "no $(basename "$deb")"
    debs+=("$deb")
  done
done

# lintian on all of them in one run: nothing at any level, and the one
# override (the fortified functions, packaging/debian/) used by each
# machine's library and nothing else.
levels=error,warning,info,pedantic,experimental
tags="$(lintian --pedantic --display-info --display-experimental --fail-on "$levels" "${debs[@]}")" ||
  fail "lintian: $tags"
[ -z "$tags" ] || fail "lintian reports: $tags"
overridden="$(lintian --display-info --show-overrides "${debs[@]}" | grep '^O: ' | sort || true)"
want="$(for machine in "$@"; do
          compiler="${machine#*=}" compiler="${compiler%%=*}"
          echo "O: libostrelmarrick0: hardening-no-fortify-functions" \
               "[usr/lib/$("$compiler" -print-multiarch)/libostrelmarrick.so.$version]"
        done | sort)"
[ "$overridden" = "$want" ] || fail "overridden:
$overridden
expected:
$want"

# The section-3 pages that libostrelmarrick-dev carries: one of each of
# man/*.3.in.
pages=""
for page in "$source"/man/*.3.in; do
  [ -e "$page" ] && pages+="-rw-r--r-- ./usr/share/man/man3/$(basename "$page" .in).gz"$'\n'
done
[ -n "$pages" ] || fail "man/ holds no section-3 page"
# The expected contents: type and mode, path, and a link's target.
contents() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {
    if ($2 != "root/root") print "owner", $2, $6
    line = $1 " " $6; if ($1 ~ /^l/) line = line " " $7 " " $8; print line }' | sort
}
# The control fields and the control archive's members.
field() { dpkg-deb -f "$1" "$2"; }
control_file() { dpkg-deb --ctrl-tarfile "$1" | tar -xO "./$2"; }

for machine in "$@"; do
  IFS='=' read -r architecture compiler emulator <<<"$machine"
  echo "== $architecture"
  multiarch="$("$compiler" -print-multiarch)"
  lib="usr/lib/$multiarch"
  runtime="$dist/libostrelmarrick0_${version}_$architecture.deb"
  dev="$dist/libostrelmarrick-dev_${version}_$architecture.deb"

  want="$(sort <<EOF
lrwxrwxrwx ./$lib/libostrelmarrick.so.0 -> libostrelmarrick.so.$version
-rw-r--r-- ./$lib/libostrelmarrick.so.$version
-rw-r--r-- ./usr/share/doc/libostrelmarrick0/changelog.gz
-rw-r--r-- ./usr/share/doc/libostrelmarrick0/copyright
-rw-r--r-- ./usr/share/lintian/overrides/libostrelmarrick0
EOF
)"
  got="$(contents "$runtime")"
  [ "$got" = "$want" ] || fail "libostrelmarrick0 for $architecture holds:
$got
expected:
$want"
  want="$(sort <<EOF
-rw-r--r-- ./usr/include/ostrelmarrick.h
-rw-r--r-- ./usr/include/ostrelmarrick/statuses.h
-rw-r--r-- ./$lib/cmake/OstrelMarrick/OstrelMarrickConfig.cmake
-rw-r--r-- ./$lib/cmake/OstrelMarrick/OstrelMarrickConfigVersion.cmake
-rw-r--r-- ./$lib/cmake/OstrelMarrick/OstrelMarrickTargets-noconfig.cmake
-rw-r--r-- ./$lib/cmake/OstrelMarrick/OstrelMarrickTargets.cmake
-rw-r--r-- ./$lib/libostrelmarrick.a
lrwxrwxrwx ./$lib/libostrelmarrick.so -> libostrelmarrick.so.0
-rw-r--r-- ./$lib/pkgconfig/ostrelmarrick.pc
-rw-r--r-- ./usr/share/doc/libostrelmarrick-dev/changelog.gz
-rw-r--r-- ./usr/share/doc/libostrelmarrick-dev/copyright
EOF
)"
  want="$(printf '%s\n%s' "$want" "$pages" | sed '/^$/d' | sort)"
  got="$(contents "$dev")"
  [ "$got" = "$want" ] || fail "libostrelmarrick-dev for $architecture holds:
$got
expected:
$want"

  # The fields of each, and the runtime package's control files.
  for deb in "$runtime" "$dev"; do
    [ "$(field "$deb" Architecture)" = "$architecture" ] || fail "$deb: Architecture"
    [ "$(field "$deb" Multi-Arch)" = same ] || fail "$deb: Multi-Arch is not same"
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: Version"
    [ "$(field "$deb" Source)" = ostrel-marrick ] || fail "$deb: Source"
  done
  [ "$(field "$runtime" Section)" = libs ] || fail "libostrelmarrick0: Section"
  [ "$(field "$dev" Section)" = libdevel ] || fail "libostrelmarrick-dev: Section"
  [ "$(field "$dev" Depends)" = "libostrelmarrick0 (= $version)" ] ||
    fail "libostrelmarrick-dev depends on: $(field "$dev" Depends)"
  [[ "$(field "$runtime" Depends)" =~ ^libc6\ \(\>=\ 2\.[0-9.]+\)$ ]] ||
    fail "libostrelmarrick0 depends on: $(field "$runtime" Depends)"
  members="$(dpkg-deb --ctrl-tarfile "$runtime" | tar -t | sort | tr '\n' ' ')"
  [ "$members" = "./ ./control ./md5sums ./shlibs ./symbols ./triggers " ] ||
    fail "libostrelmarrick0's control files: $members"
  [ "$(control_file "$runtime" triggers)" = "activate-noawait ldconfig" ] || fail "triggers"
  [ "$(control_file "$runtime" shlibs)" = "libostrelmarrick 0 libostrelmarrick0 (>= $version)" ] ||
    fail "shlibs: $(control_file "$runtime" shlibs)"
  control_file "$runtime" symbols | cmp -s - "$source/packaging/debian/libostrelmarrick0.symbols" ||
    fail "symbols: $(control_file "$runtime" symbols)"

  # Into a throwaway root, by dpkg, with a database of its own; glibc is
  # this machine's (or the cross compiler's), not in that database.
  root="$work/root-$architecture"
  mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/log"
  touch "$root/var/lib/dpkg/status"
  in_root() {
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-not-root \
      --force-depends "$@"
  }
  [ "$architecture" = "$native" ] || in_root --add-architecture "$architecture"
  in_root -i "$runtime" "$dev" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
  for package in libostrelmarrick0 libostrelmarrick-dev; do
    status="$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' "$package:$architecture")"
    [ "$status" = "install ok installed" ] || fail "$package: status '$status' after installing"
  done

  # The shared library: its soname, and glibc's libc.so.6 alone, which the
  # symbol versions name.
  so="$root/$lib/libostrelmarrick.so.$version"
  dynamic="$(readelf --dynamic --wide "$so")"
  grep -q '(SONAME).*\[libostrelmarrick\.so\.0\]$' <<<"$dynamic" || fail "no soname libostrelmarrick.so.0"
  needed="$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$dynamic" | tr '\n' ' ')"
  [[ "$needed" =~ ^libc\.so\.6\ (ld-linux[-a-z0-9_.]*\.so\.[0-9]+\ |ld64\.so\.[0-9]+\ )?$ ]] ||
    fail "the library needs: $needed"
  readelf --version-info --wide "$so" | grep -q 'Name: GLIBC_2\.' || fail "no symbol of glibc"
  # On this machine, the libc6 it depends on is the one dpkg-shlibdeps
  # works out from the symbols of this machine's glibc.
  if [ "$architecture" = "$native" ]; then
    mkdir -p "$work/shlibdeps/debian"
    echo "Source: libostrelmarrick" >"$work/shlibdeps/debian/control"
    want="$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
    [ "$(field "$runtime" Depends)" = "$want" ] ||
      fail "libostrelmarrick0 depends on $(field "$runtime" Depends), dpkg-shlibdeps says $want"
  fi

  # A program built with pkg-config, and one with CMake, shared and static.
  export PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$root/$lib/pkgconfig"
  [ "$(pkg-config --modversion ostrelmarrick)" = "$version" ] || fail "pkg-config --modversion"
  flags="$(pkg-config --cflags --libs ostrelmarrick)"
  flags="${flags% }"
  [ "$flags" = "-I$root/usr/include -L$root/$lib -lostrelmarrick" ] || fail "pkg-config gives: $flags"
  build="$work/build-$architecture"
  mkdir -p "$build"
  # shellcheck disable=SC2086 # the flags are words
  "$compiler" -std=c99 -Wall -Wextra -Werror -o "$build/user_pkg_config" "$here/library/user.c" $flags ||
    fail "user.c does not build with pkg-config's flags"
  unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR
  cross=()
  if [ "$architecture" != "$native" ]; then
    cross=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_LIBRARY_ARCHITECTURE="$multiarch"
           -DCMAKE_FIND_ROOT_PATH="$root" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY)
  fi
  cmake -S "$here/library" -B "$build/cmake" -DCMAKE_C_COMPILER="$(command -v "$compiler")" \
    -DCMAKE_PREFIX_PATH="$root/usr" -DOSTRELMARRICK_VERSION="$version" "${cross[@]}" \
    >"$work/cmake.log" 2>&1 || fail "find_package(OstrelMarrick): $(cat "$work/cmake.log")"
  grep -q "OstrelMarrick_DIR:PATH=$root/$lib/cmake/OstrelMarrick$" "$build/cmake/CMakeCache.txt" ||
    fail "the CMake package found: $(grep OstrelMarrick_DIR "$build/cmake/CMakeCache.txt")"
  cmake --build "$build/cmake" >"$work/cmake.log" 2>&1 || fail "the CMake project: $(cat "$work/cmake.log")"

  run() {
    local program="$1"
    shift
    if [ -n "$emulator" ]; then
      [ -x "$emulator" ] || fail "no $emulator: run tests/runtime/install_runtime.sh build/runtime"
      "$emulator" -L "/usr/$("$compiler" -dumpmachine)" -E "LD_LIBRARY_PATH=$root/$lib" "$program" "$@"
    else
      LD_LIBRARY_PATH="$root/$lib" "$program" "$@"
    fi
  }
  listing="$("$ostrel" "$image" | tail -n +5)"
  # An RVA 16 bytes into the first section that Marrick lists.
  start="$("$(dirname "$ostrel")/marrick" "$image" | sed -n '5s/[- ].*//p')"
  rva="$(printf '%X' $((0x$start + 0x10)))"
  lookup="$("$ostrel" "$image" "$rva" | tail -n +5)"
  missing="$("$ostrel" "$image" FFFFFFF0 | tail -n +5)" && fail "ostrel found FFFFFFF0"
  [ -n "$listing" ] && [ -n "$lookup" ] && [ -n "$missing" ] || fail "ostrel printed nothing"
  for program in user_pkg_config cmake/user_shared cmake/user_static; do
    got="$(run "$build/$program" "$image")" || fail "$program ended with $? on $image"
    [ "$got" = "$listing" ] || fail "$program lists:
$got
ostrel lists:
$listing"
    got="$(run "$build/$program" "$image" "$rva")" || fail "$program $rva ended with $?"
    [ "$got" = "$lookup" ] || fail "$program $rva: '$got', ostrel: '$lookup'"
    status=0
    got="$(run "$build/$program" "$image" FFFFFFF0)" || status=$?
    [ "$status" = 1 ] && [ "$got" = "$missing" ] || fail "$program FFFFFFF0: $status '$got', ostrel: '$missing'"
  done
  needed="$(readelf --dynamic "$build/cmake/user_shared" | grep -c 'Shared library: \[libostrelmarrick\.so\.0\]')"
  [ "$needed" = 1 ] || fail "user_shared does not load libostrelmarrick.so.0"
  ! readelf --dynamic "$build/cmake/user_static" | grep -q libostrelmarrick ||
    fail "user_static loads the shared library"

  in_root -r libostrelmarrick-dev libostrelmarrick0 >"$work/dpkg.log" 2>&1 ||
    fail "dpkg -r: $(cat "$work/dpkg.log")"
  left="$(cd "$root" && find . -mindepth 1 -not -path ./var -not -path './var/lib*' -not -path './var/log*')"
  [ -z "$left" ] || fail "left behind: $left"
  echo "ok"
done
