#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installs one machine's Arch Linux package with pacman into a fresh root
# (with a pacman database and a pacman.conf of its own, never this
# machine's), checks every file against the package's record (pacman -Qkk),
# runs the installed programs, the very ones built, on the case table's
# native cases (through the harness's runner, tests/e2e/run_native.py, under
# the machine's emulator), renders their man pages, and removes the package,
# which must leave nothing but pacman's database. pacman runs as root of a
# user namespace, so that any user can run this. The package holds exactly
# the programs, their compressed man pages, LICENSE and NOTICES (licence.py
# checks those two), all owned by root, and depends on nothing.
# Usage: arch_package.sh <dist dir> <Arch's name of the machine> <tools folder>
#          <version> <python3> [<emulator that runs the machine's programs>]
#        (the harness on PYTHONPATH, as ctest sets it)
set -euo pipefail
export LC_ALL=C
dist="$1" arch="$2" tools="$3" version="$4" python="$5"
emulator="${6:-}"
source "$(dirname "$0")/installed_root.sh"
fail() { echo "FAIL: $*"; exit 1; }
command -v pacman >/dev/null || fail "no pacman here (Debian: pacman-package-manager)"
command -v bsdtar >/dev/null || fail "no bsdtar here (Debian: libarchive-tools)"
package="$dist/ostrel-marrick-$version-1-$arch.pkg.tar.zst"
[ -f "$package" ] || fail "no $(basename "$package") in $dist"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
make_root
mkdir -p "$root/var/lib/pacman"
cat > "$work/pacman.conf" <<CONF
[options]
Architecture = $arch
SigLevel = Never
LocalFileSigLevel = Never
CONF
# pacman on that root alone: its database in the root, its cache, log and
# keys outside it, no scriptlet run.
in_root() {
  unshare --user --map-root-user -- pacman --root "$root" --dbpath "$root/var/lib/pacman" \
    --config "$work/pacman.conf" --cachedir "$work/cache" --logfile "$work/pacman.log" \
    --gpgdir "$work/gnupg" --hookdir "$work/hooks" --noconfirm "$@"
}

info="$(bsdtar -xOf "$package" .PKGINFO)"
for field in "pkgname = ostrel-marrick" "pkgver = $version-1" "arch = $arch" "license = MIT"; do
  grep -qxF "$field" <<<"$info" || fail ".PKGINFO lacks '$field': $info"
done
if grep -qE '^(depend|optdepend|makedepend) = ' <<<"$info"; then fail "depends: $info"; fi
files="$(bsdtar -tvf "$package" | awk '{print $1, $3 ":" $4, $9}' | sort -k3)"
want="-rw-r--r-- root:root .BUILDINFO
-rw-r--r-- root:root .MTREE
-rw-r--r-- root:root .PKGINFO
drwxr-xr-x root:root usr/
drwxr-xr-x root:root usr/bin/
-rwxr-xr-x root:root usr/bin/marrick
-rwxr-xr-x root:root usr/bin/ostrel
drwxr-xr-x root:root usr/share/
drwxr-xr-x root:root usr/share/licenses/
drwxr-xr-x root:root usr/share/licenses/ostrel-marrick/
-rw-r--r-- root:root usr/share/licenses/ostrel-marrick/LICENSE
-rw-r--r-- root:root usr/share/licenses/ostrel-marrick/NOTICES
drwxr-xr-x root:root usr/share/man/
drwxr-xr-x root:root usr/share/man/man1/
-rw-r--r-- root:root usr/share/man/man1/marrick.1.gz
-rw-r--r-- root:root usr/share/man/man1/ostrel.1.gz"
[ "$files" = "$want" ] || fail "the package holds: $files"

installed="$(in_root -U --noscriptlet -dd "$package" 2>&1)" || fail "pacman -U: $installed"
[ "$(in_root -Q ostrel-marrick)" = "ostrel-marrick $version-1" ] || fail "not installed"
checked="$(in_root -Qkk ostrel-marrick 2>&1)" || fail "pacman -Qkk: $checked"
[ "$checked" = "ostrel-marrick: 13 total files, 0 altered files" ] || fail "pacman -Qkk: $checked"
check_programs
echo "ok   $(basename "$package") installed and checked"

run_table

removed="$(in_root -R ostrel-marrick 2>&1)" || fail "pacman -R: $removed"
if in_root -Q ostrel-marrick >/dev/null 2>&1; then fail "still installed after pacman -R"; fi
nothing_left var/lib/pacman pacman
exit "$status"
