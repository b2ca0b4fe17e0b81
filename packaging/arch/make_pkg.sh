#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Makes the Arch Linux package of one machine's tools with makepkg: the
# PKGBUILD (as packaging/rpm_arch.cmake filled it in) and the files it packs are
# copied into a work folder, and makepkg packs them for the machine named,
# under a makepkg.conf of its own (below), into <output dir>.
#
# The package is the same for every builder, under SOURCE_DATE_EPOCH (which
# packaging/pinned.sh sets): makepkg takes it for every time stamp, and its
# .BUILDINFO records the folder it ran in, so it always runs in the same one,
# /mnt, onto which the work folder is mounted in a mount namespace of its own
# (in a user namespace, so that any user can). makepkg refuses to run as
# root: inside, it runs as the user nobody of a second user namespace, who is
# the builder outside it (and fakeroot makes root own every file).
# Usage: make_pkg.sh <PKGBUILD> <Arch's name of the machine> <output dir> <file>...
set -euo pipefail
pkgbuild="$1" carch="$2" output="$3"
shift 3
: "${SOURCE_DATE_EPOCH:?make_pkg.sh runs under SOURCE_DATE_EPOCH}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$pkgbuild" "$work/PKGBUILD"
cp "$@" "$work/"
# Nothing of the builder's own makepkg.conf or environment: what the package
# records of its build (.BUILDINFO) is this alone.
cat > "$work/makepkg.conf" <<CONF
CARCH="$carch"
CHOST="$carch-pc-linux-gnu"
BUILDENV=(!distcc !color !ccache !check !sign)
OPTIONS=(!strip docs !libtool !staticlibs emptydirs zipman purge !debug !lto)
INTEGRITY_CHECK=(sha256)
PACKAGER="$(sed -n 's/^# Maintainer: //p' "$pkgbuild")"
PKGEXT='.pkg.tar.zst'
SRCEXT='.src.tar.gz'
COMPRESSZST=(zstd -c -q -19 -T1 -)
CONF
env -i PATH="/usr/bin:/bin:/usr/sbin:/sbin" SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" LC_ALL=C TZ=UTC0 \
  unshare --user --map-root-user --mount -- sh -euc '
    mount --bind "$1" /mnt
    cd /mnt
    HOME=/mnt unshare --user --map-user=65534 --map-group=65534 -- \
      makepkg --config /mnt/makepkg.conf --nodeps --noconfirm --nocolor --noprogressbar >/mnt/makepkg.log 2>&1 ||
      { cat /mnt/makepkg.log >&2; exit 1; }
  ' make_pkg "$work"
mkdir -p "$output"
cp "$work"/*.pkg.tar.zst "$output/"
