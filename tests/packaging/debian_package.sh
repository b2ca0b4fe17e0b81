#!/usr/bin/env bash
# Installs the Debian package with dpkg, runs the tools from PATH on a real
# image, finds the man page, and removes the package cleanly. It changes the
# machine, so it runs only as root and only where the package is not already
# installed; otherwise it is skipped (status 77).
# Usage: debian_package.sh <dist dir> <real PE image> <version>
set -euo pipefail
dist="$1" image="$2" version="$3"
deb="$(ls "$dist"/ostrel-marrick_*_amd64.deb)"
if [ "$(id -u)" != 0 ]; then echo "skipped: needs root"; exit 77; fi
if dpkg-query -W -f='${Status}' ostrel-marrick 2>/dev/null | grep -q installed; then
  echo "skipped: ostrel-marrick is already installed here"; exit 77
fi

fields="$(dpkg-deb -f "$deb" Package Version Architecture)"
grep -qxF "Version: $version" <<<"$fields" || { echo "FAIL: $fields"; exit 1; }

dpkg -i "$deb" >/dev/null
trap 'dpkg -r ostrel-marrick >/dev/null 2>&1 || true' EXIT
hash -r
[ "$(command -v ostrel)" = /usr/bin/ostrel ] || { echo "FAIL: ostrel not on PATH"; exit 1; }
ostrel "$image" | head -n 1 | grep -qxF "Ostrel v$version" || { echo "FAIL: ostrel banner"; exit 1; }
first="$(objdump -h "$image" | awk '$1 == "0" {print $2, $6; exit}')"  # name, file offset
name="${first% *}" offset="$(printf '%X' "0x${first#* }")"
ostrel "$image" | sed -n 5p | grep -q "^$offset-.* $name\$" || { echo "FAIL: ostrel listing"; exit 1; }
marrick "$image" "$offset" | tail -n 1 | grep -q " in $name\$" || { echo "FAIL: marrick lookup"; exit 1; }
[ "$(man -w ostrel)" = /usr/share/man/man1/ostrel.1.gz ] || { echo "FAIL: man -w ostrel"; exit 1; }
[ "$(man -w marrick)" = /usr/share/man/man1/marrick.1.gz ] || { echo "FAIL: man -w marrick"; exit 1; }
MANWIDTH=80 man ostrel 2>/dev/null | grep -qE "There +are +no +options" || { echo "FAIL: man ostrel"; exit 1; }
[[ "$(zcat /usr/share/doc/ostrel-marrick/changelog.gz | head -n 1)" == "ostrel-marrick ($version) "* ]] ||
  { echo "FAIL: changelog"; exit 1; }

dpkg -r ostrel-marrick >/dev/null
trap - EXIT
for f in /usr/bin/ostrel /usr/bin/marrick /usr/share/man/man1/ostrel.1.gz /usr/share/man/man1/marrick.1.gz \
         /usr/share/doc/ostrel-marrick /usr/share/lintian/overrides/ostrel-marrick; do
  [ ! -e "$f" ] || { echo "FAIL: $f left behind"; exit 1; }
done
dpkg-query -W -f='${Status}' ostrel-marrick 2>/dev/null | grep -q "installed" &&
  { echo "FAIL: package still installed"; exit 1; }
echo "1 passed, 0 failed"
