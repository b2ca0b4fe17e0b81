#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installs what running the programs of other CPUs on this machine takes. Its
# kernel runs no 32-bit x86 code, so the 32-bit Windows programs run under
# Debian's 32-bit Wine on an emulated 32-bit CPU, and the Linux programs for
# every other machine of targets/linux_architectures.txt on an emulation of
# that machine's CPU, through the emulator that its row names:
# - wine64 and wine32:i386 from Debian's archive (the i386 architecture is
#   added to dpkg for that);
# - qemu-i386 and each Linux machine's emulator from Debian 13's qemu-user
#   package (Debian 12's qemu takes over a minute a Wine run), fetched as
#   scripts/lib.sh's debian13_download fetches, so that nothing of Debian 13
#   is installed: only the static programs ./usr/bin/qemu-* that the tests
#   take are unpacked, into CACHE. A second run finds them all there and
#   fetches nothing.
# The binfmt_misc registration that hands 32-bit programs to that qemu-i386 is
# made by the test run itself (tests/win32/wine32.py), and removed after it;
# the tests of the Linux programs start them through their emulator by name
# (tests/e2e/run_native.py --emulator).
#
# usage: install_runtime.sh CACHE
source "$(dirname "$0")/../../scripts/lib.sh"
# Its text matching (awk, grep, sort) in the C locale's rules, whatever the
# user's.
export LC_ALL=C

cache="$(mkdir -p "$1" && cd "$1" && pwd)"

ensure_architecture i386
# While they install, nothing here runs 32-bit programs yet: the postinst of
# libglib2.0-0:i386 then says "Exec format error" for its cache tools, and
# carries on. Wine's console programs need no such cache.
NO_RECOMMENDS=1 ensure_packages wine64 wine32:i386

mapfile -t emulators < <( (echo qemu-i386; linux_architectures | awk '{print $5}') | sort -u)
there() {
  local emulator
  for emulator in "${emulators[@]}"; do
    if ! [ -x "$cache/$emulator" ] || ! "$cache/$emulator" --version | grep -q "version 10\."; then
      return 1
    fi
  done
}
if there; then
  exit 0
fi

# Debian 13's qemu-user (scripts/lib.sh's debian13_download), all of the
# emulators in one pass over the package, then each into place whole.
apt_dir="$cache/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/fetch" "$apt_dir/unpacked"
debian13_download "$apt_dir/fetch" "$(dpkg --print-architecture)" qemu-user
dpkg-deb --fsys-tarfile "$apt_dir"/fetch/qemu-user_*.deb |
  tar -x -C "$apt_dir/unpacked" "${emulators[@]/#/./usr/bin/}"
for emulator in "${emulators[@]}"; do
  chmod 755 "$apt_dir/unpacked/usr/bin/$emulator"
  mv "$apt_dir/unpacked/usr/bin/$emulator" "$cache/$emulator"
  "$cache/$emulator" --version | head -n 1
done
rm -rf "$apt_dir"
