#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Builds of the release from the same sources with the same SOURCE_DATE_EPOCH,
# in different folders, one under umask 022 in UTC and one under umask 077
# fourteen hours east (Pacific/Kiritimati) in a Turkish locale (whose rules
# for letters and whose translations of the tools' messages are made into the
# work folder by localedef), from a copy of the sources at a path with a space
# and a letter beyond ASCII, built in its own build/ as a clone is, and, when
# this runs as root, one by another user, give
# byte-identical dist/: the Debian
# packages, RPMs, Arch Linux packages and tar.gz files of every Linux machine,
# the library's packages of each, the zips (Windows and DOS, 64-bit Windows),
# the browser page, and the winget and Scoop manifests of the zips. The
# packages' folders are 0755 and their files 0644 or 0755 (the library's links
# 0777, as links are) all the
# same.
# Usage: reproducible.sh <source dir>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export SOURCE_DATE_EPOCH=1794069002
# Without the zone's data the time zone would silently be UTC.
[ "$(TZ=Pacific/Kiritimati date -d "@$SOURCE_DATE_EPOCH" +%z)" = "+1400" ] ||
  fail "the time zone Pacific/Kiritimati is unknown here (Debian: tzdata)"

# build <folder> <umask> <time zone>: builds the sources of $root in
# $work/<folder>, and lists the checksums of its dist/ in $work/<folder>/sums.
build() {
  (
    umask "$2"
    export TZ="$3"
    cmake -S "$root" -B "$work/$1" -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON \
      "-DPython3_EXECUTABLE=${Python3_EXECUTABLE:?the python3 of the build under test}" >/dev/null
    cmake --build "$work/$1" -j "$(nproc)" >/dev/null
    cmake --build "$work/$1" --target dist >/dev/null
    # In one order, whatever the language the build ran in (the shell sorts
    # a * by its rules); the files of its folders (the manifests') too.
    cd "$work/$1/dist" && find . -type f -exec sha256sum -- {} + | LC_ALL=C sort -k 2 > "$work/$1/sums"
  )
}
# copy_sources <folder>: the sources as a clone holds them, in <folder>.
copy_sources() {
  mkdir -p "$1"
  tar -C "$root" --exclude=./build --exclude=./build-native --exclude=./dist --exclude=./.git \
    -cf - . | tar -C "$1" -xf -
}
build one 022 UTC
spaced="a b/prüfung"
copy_sources "$work/$spaced"
mkdir "$work/locales"
localedef -i tr_TR -f UTF-8 "$work/locales/tr_TR.UTF-8" >/dev/null 2>&1 || true
[ "$(LC_ALL='' LOCPATH="$work/locales" LANG=tr_TR.UTF-8 date -u -d @0 +%B)" = "Ocak" ] ||
  fail "no Turkish locale could be made here (Debian: locales)"
LC_ALL='' LOCPATH="$work/locales" LANG=tr_TR.UTF-8 root="$work/$spaced" \
  build "$spaced/build" 077 Pacific/Kiritimati
builds=(one "$spaced/build")
if [ "$(id -u)" = 0 ]; then
  # The other user builds a copy of the sources, and of the unpacked musl
  # that Musl_ROOT names, in the work folder, as both may lie where only root
  # can read them (under /root); at another path too, which the programs
  # must not show either.
  chmod 755 "$work"
  mkdir "$work/three"
  copy_sources "$work/sources"
  musl=""
  if [ -n "${Musl_ROOT:-}" ]; then
    cp -R "$Musl_ROOT" "$work/musl"
    musl="$work/musl"
  fi
  chown nobody: "$work/three"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/three" Musl_ROOT="$musl" \
    bash -c "$(declare -f build); set -euo pipefail; root='$work/sources' work='$work' build three 022 UTC"
  builds+=(three)
fi
# The differences first, where a short log shows them; the sums after.
for other in "${builds[@]}"; do
  diff "$work/one/sums" "$work/$other/sums" || fail "builds one and $other differ"
done
cat "$work/one/sums"
# A Debian package, an RPM and a tar.gz for each Linux machine, an Arch Linux
# package for each whose build filled in a PKGBUILD (where Arch Linux or a
# port of it has the machine; x86-64 and ARM64 at least), the two zips
# (Windows and DOS, 64-bit Windows) and the browser page.
machines="$(($(wc -l < "$work/one/other_linux_machines.tsv") + 1))"
arch_packages="$(find "$work/one" -path '*/arch/PKGBUILD' | wc -l)"
# The library's two packages of each machine, and the Python module's
# package of this one.
artefacts=$((5 * machines + arch_packages + 3 + 1))
for zip in win32-dos win64; do
  grep -q -- "-$zip\.zip\$" "$work/one/sums" || fail "no $zip zip among the artefacts"
done
# The winget manifests (version, installer, locale) and the Scoop one.
artefacts=$((artefacts + 4))
[ "$(wc -l < "$work/one/sums")" = "$artefacts" ] || fail "expected $artefacts artefacts"
for kind in '\.rpm' '-x86_64\.pkg\.tar\.zst' '-aarch64\.pkg\.tar\.zst'; do
  [ "$(grep -cE -- "$kind\$" "$work/one/sums")" -ge 1 ] || fail "no $kind in dist/"
done
[ "$(grep -c '\.rpm$' "$work/one/sums")" = "$machines" ] || fail "not one RPM for each machine"

dist="$work/$spaced/build/dist"
modes="$(for deb in "$dist"/*.deb; do dpkg-deb -c "$deb"; done | awk '{print $1}'
         for bundle in "$dist"/*.tar.gz; do tar -tvzf "$bundle"; done | awk '{print $1}'
         for zip in "$dist"/*.zip; do unzip -Z "$zip"; done | awk '/^[-d]/ {print $1}'
         for rpm in "$dist"/*.rpm; do rpm -qp --qf '[%{FILEMODES:perms}\n]' "$rpm"; done
         for package in "$dist"/*.pkg.tar.zst; do bsdtar -tvf "$package"; done | awk '{print $1}')"
unexpected="$(sort -u <<<"$modes" | grep -vxE 'drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx' || true)"
[ -z "$unexpected" ] || fail "modes under umask 077: $unexpected"
