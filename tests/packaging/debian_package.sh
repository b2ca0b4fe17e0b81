#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installs this machine's Debian package with dpkg into a throwaway root (a
# fresh folder with an empty dpkg database of its own, never this machine's),
# runs the tools from that root's usr/bin on PATH on a real image, finds and
# renders their man pages there, and removes the package with dpkg, which must
# leave nothing behind. It runs as any user, and whether or not the package is
# installed on this machine, which it never touches.
# Usage: debian_package.sh <dist dir> <real PE image> <version>
set -euo pipefail
dist="$1" image="$2" version="$3"
deb="$(ls "$dist"/ostrel-marrick_*_"$(dpkg --print-architecture)".deb)"
fail() { echo "FAIL: $*"; exit 1; }
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"  # man, run as root, reads the pages as the user man
mkdir -p "$root/var/lib/dpkg" "$root/var/log"
admin="$root/var/lib/dpkg"
# dpkg on the root alone, with its own log; a user that is not root installs
# the files as their own. dpkg wants ldconfig and start-stop-daemon on PATH,
# which a user's PATH may lack.
in_root() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-not-root "$@"
}
status() { dpkg-query --admindir="$admin" -W -f='${Status}' ostrel-marrick 2>/dev/null || true; }

fields="$(dpkg-deb -f "$deb" Package Version Architecture)"
grep -qxF "Version: $version" <<<"$fields" || fail "$fields"

in_root -i "$deb" >/dev/null
[ "$(status)" = "install ok installed" ] || fail "package status '$(status)' after installing"
PATH="$root/usr/bin:$PATH"
hash -r
[ "$(command -v ostrel)" = "$root/usr/bin/ostrel" ] || fail "ostrel not on PATH"
[ "$(command -v marrick)" = "$root/usr/bin/marrick" ] || fail "marrick not on PATH"
ostrel "$image" | head -n 1 | grep -qxF "Ostrel v$version" || fail "ostrel banner"
first="$(objdump -h "$image" | awk '$1 == "0" {print $2, $6; exit}')"  # name, file offset
name="${first% *}" offset="$(printf '%X' "0x${first#* }")"
ostrel "$image" | sed -n 5p | grep -q "^$offset-.* $name\$" || fail "ostrel listing"
marrick "$image" "$offset" | tail -n 1 | grep -q " in $name\$" || fail "marrick lookup"
pages="$root/usr/share/man"
[ "$(man -M "$pages" -w ostrel)" = "$pages/man1/ostrel.1.gz" ] || fail "man -w ostrel"
[ "$(man -M "$pages" -w marrick)" = "$pages/man1/marrick.1.gz" ] || fail "man -w marrick"
MANWIDTH=80 man -M "$pages" ostrel 2>/dev/null | grep -qE "There +are +no +options" || fail "man ostrel"
[[ "$(zcat "$root/usr/share/doc/ostrel-marrick/changelog.gz" | head -n 1)" == "ostrel-marrick ($version) "* ]] ||
  fail "changelog"

in_root -r ostrel-marrick >/dev/null
for f in /usr/bin/ostrel /usr/bin/marrick /usr/share/man/man1/ostrel.1.gz /usr/share/man/man1/marrick.1.gz \
         /usr/share/doc/ostrel-marrick /usr/share/lintian/overrides/ostrel-marrick; do
  [ ! -e "$root$f" ] || fail "$f left behind"
done
# Nothing at all is left but dpkg's own database and log.
left="$(cd "$root" && find . -mindepth 1 -not -path ./var -not -path './var/lib*' -not -path './var/log*')"
[ -z "$left" ] || fail "left behind: $left"
case "$(status)" in
  "" | *" not-installed") ;;
  *) fail "package status '$(status)' after removing" ;;
esac
