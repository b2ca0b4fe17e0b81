#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installs one machine's RPM with rpm into a fresh root (a folder with an rpm
# database of its own, never this machine's), checks it with rpm -V, runs the
# installed programs, the very ones built, on the case table's native cases
# (through the harness's runner, tests/e2e/run_native.py, under the machine's
# emulator), renders their man pages, and removes the package, which must
# leave nothing but rpm's database. rpm runs as root of a user namespace, so
# that any user can run this; the package holds exactly the programs, their
# compressed man pages, LICENSE and NOTICES (licence.py checks those two),
# all owned by root, and depends on nothing.
# Usage: rpm_package.sh <dist dir> <RPM's name of the machine> <tools folder>
#          <version> <python3> [<emulator that runs the machine's programs>]
#        (the harness on PYTHONPATH, as ctest sets it)
set -euo pipefail
export LC_ALL=C
dist="$1" arch="$2" tools="$3" version="$4" python="$5"
emulator="${6:-}"
source "$(dirname "$0")/installed_root.sh"
fail() { echo "FAIL: $*"; exit 1; }
for tool in rpm unshare; do
  command -v "$tool" >/dev/null || fail "no $tool here (Debian: $([ "$tool" = rpm ] && echo rpm || echo util-linux))"
done
package="$dist/ostrel-marrick-$version-1.$arch.rpm"
[ -f "$package" ] || fail "no $(basename "$package") in $dist"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
make_root
# rpm on that root alone, its database in the root's /var/lib/rpm.
in_root() {
  unshare --user --map-root-user -- rpm --root "$root" --dbpath /var/lib/rpm "$@"
}

query() { rpm -qp --qf "$1" "$package"; }
[ "$(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}')" = "ostrel-marrick $version 1 $arch MIT" ] ||
  fail "fields: $(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}')"
[ "$(query '%{BUILDHOST}')" = reproducible ] || fail "build host: $(query '%{BUILDHOST}')"
files="$(query '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' | sort -k3)"
want="-rwxr-xr-x root:root /usr/bin/marrick
-rwxr-xr-x root:root /usr/bin/ostrel
drwxr-xr-x root:root /usr/share/licenses/ostrel-marrick
-rw-r--r-- root:root /usr/share/licenses/ostrel-marrick/LICENSE
-rw-r--r-- root:root /usr/share/licenses/ostrel-marrick/NOTICES
-rw-r--r-- root:root /usr/share/man/man1/marrick.1.gz
-rw-r--r-- root:root /usr/share/man/man1/ostrel.1.gz"
[ "$files" = "$want" ] || fail "the package holds: $files"
[ "$(query '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' | grep -c '^l ')" = 2 ] || fail "LICENSE and NOTICES are not %license"
requires="$(rpm -qp --requires "$package" | grep -v '^rpmlib(' || true)"
[ -z "$requires" ] || fail "requires: $requires"

in_root --initdb
# Debian's rpm warns that it is not Debian's package manager.
installed="$(in_root -i --nodeps --ignorearch "$package" 2>&1)" || fail "rpm -i: $installed"
[ "$(in_root -q ostrel-marrick)" = "ostrel-marrick-$version-1.$arch" ] || fail "not installed"
verified="$(in_root -V ostrel-marrick 2>&1)" || fail "rpm -V: $verified"
[ -z "$verified" ] || fail "rpm -V: $verified"
check_programs
echo "ok   $(basename "$package") installed and verified"

run_table

removed="$(in_root -e ostrel-marrick 2>&1)" || fail "rpm -e: $removed"
if in_root -q ostrel-marrick >/dev/null 2>&1; then fail "still installed after rpm -e"; fi
nothing_left var/lib/rpm rpm
exit "$status"
