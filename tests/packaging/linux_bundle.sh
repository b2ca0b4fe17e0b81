#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The Linux bundle holds, in one folder, exactly the two native programs (the
# very ones the tests run), their man pages, the licence and the notices
# (licence.py checks those two), a README that speaks only of what
# the bundle holds, for Linux, and a SHA256SUMS that sha256sum -c accepts;
# every entry is owned by root with one time stamp, and gzip stored no name or
# time. The programs from the bundle pass the native cases of the case table,
# through the harness's runner (tests/e2e/run_native.py).
# Usage: linux_bundle.sh <dist dir> <processor> <tools folder> <man folder>
#          <python3> [<emulator that runs the processor's programs>]
#        (the harness on PYTHONPATH, as ctest sets it)
set -euo pipefail
# The listings sorted, and the tools' words, as written here, whatever the
# builder's language.
export LC_ALL=C
dist="$1" processor="$2" tools="$3" pages="$4" python="$5"
emulator="${6:-}"
runner="$(cd "$(dirname "$0")/.." && pwd)/e2e/run_native.py"
bundle="$(ls "$dist"/ostrel-marrick-*-linux-"$processor".tar.gz)"
top="$(basename "$bundle" .tar.gz)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tar -xzf "$bundle" -C "$work"
found="$(cd "$work" && find . | sort | tr '\n' ' ')"
want=". ./$top ./$top/LICENSE ./$top/NOTICES ./$top/README.md ./$top/SHA256SUMS ./$top/marrick ./$top/marrick.1 ./$top/ostrel ./$top/ostrel.1 "
[ "$found" = "$want" ] || fail "bundle holds: $found"
(cd "$work/$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
[ "$(cut -d' ' -f3 "$work/$top/SHA256SUMS" | sort | tr '\n' ' ')" = "marrick marrick.1 ostrel ostrel.1 " ] ||
  fail "SHA256SUMS lists: $(cat "$work/$top/SHA256SUMS")"
for tool in ostrel marrick; do
  cmp -s "$work/$top/$tool" "$tools/$tool" || fail "$tool differs from the one built"
  cmp -s "$work/$top/$tool.1" "$pages/$tool.1" || fail "$tool.1 differs from the one built"
done

# Owners, times and modes.
listing="$(tar --numeric-owner -tvzf "$bundle")"
[ "$(awk '{print $2}' <<<"$listing" | sort -u)" = "0/0" ] || fail "owners: $listing"
[ "$(awk '{print $4, $5}' <<<"$listing" | sort -u | wc -l)" = 1 ] || fail "times: $listing"
modes="$(awk '{sub(/^[^\/]*\/?/, "", $6); print $1, $6}' <<<"$listing" | LC_ALL=C sort -k2 | tr '\n' ' ')"
[ "$modes" = "drwxr-xr-x  -rw-r--r-- LICENSE -rw-r--r-- NOTICES -rw-r--r-- README.md -rw-r--r-- SHA256SUMS -rwxr-xr-x marrick -rw-r--r-- marrick.1 -rwxr-xr-x ostrel -rw-r--r-- ostrel.1 " ] ||
  fail "modes: $modes"
# gzip header: flags without FNAME (byte 3), MTIME zero (bytes 4 to 7).
[ "$(od -An -tx1 -j3 -N5 "$bundle" | tr -d ' \n')" = "0000000000" ] || fail "gzip header stores a name or a time"

# Its pages render.
for tool in ostrel marrick; do
  MANWIDTH=80 man -l "$work/$top/$tool.1" 2>/dev/null | grep -qE "There +are +no +options" || fail "$tool.1 does not render"
done

# The README, titled with the bundle's own processor, names what the bundle
# holds, and its own folder as the tar.gz unpacks it, and nothing of the other
# artefacts or of Windows' own ways; the one Windows program it names is the
# examples' image. Its lines end with LF alone.
readme="$work/$top/README.md"
version="${top#ostrel-marrick-}" version="${version%-linux-$processor}"
title="$(head -n 1 "$readme")"
[ "$title" = "# Ostrel and Marrick $version for Linux on $processor" ] || fail "README's title: $title"
for word in ostrel marrick ostrel.1 SHA256SUMS "\`$top\`" "Linux Build Date:" \
            '$ ostrel ostrel.exe' /dev/stdin SIGPIPE 'man -l ostrel.1'; do
  grep -qF -- "$word" "$readme" || fail "README does not mention $word"
done
for word in .COM .zip .deb Win32 scripts/ dist/ cmake bench/ 'named pipe' 'pipe\' 'C:\'; do
  if grep -qiF -- "$word" "$readme"; then fail "README mentions $word"; fi
done
programs="$(grep -oiE '[^ `]*\.exe' "$readme" | sort -u | tr '\n' ' ')"
[ "$programs" = "ostrel.exe " ] || fail "README names the Windows programs $programs"
if grep -q $'\r' "$readme"; then fail "README has a CR"; fi
echo "ok   bundle layout, README"

# The programs run from the bundle.
status=0
for part in e2e hostile; do
  "$python" "$runner" "$part" --ostrel "$work/$top/ostrel" --marrick "$work/$top/marrick" \
    ${emulator:+--emulator "$emulator"} --work "$work/runs-$part" || status=1
done
exit "$status"
