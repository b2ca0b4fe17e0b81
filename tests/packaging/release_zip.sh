#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The release zip unpacks into one folder, named as the zip, that holds
# exactly the four programs, the README, the man pages as plain text, the
# licence and the notices (licence.py checks those two) and a SHA256SUMS that
# sha256sum -c accepts, and those programs are the ones the build made.
# Its texts have CR LF line ends; the README is README.txt, which
# Windows opens with a double click, and speaks only of what the zip holds,
# for Windows and DOS, and the pages are man/*.1.txt.
# Usage: release_zip.sh <dist dir> <source dir> <program>...
set -euo pipefail
# The listings sorted, and the tools' words, as written here, whatever the
# builder's language.
export LC_ALL=C
dist="$1" source="$2"
shift 2
zip="$(ls "$dist"/ostrel-marrick-*-win32-dos.zip)"
top="$(basename "$zip" .zip)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

entries="$(unzip -Z1 "$zip" | tr '\n' ' ')"
want="$top/ $top/LICENSE.TXT $top/MARRICK.COM $top/MARRICK.TXT $top/NOTICES.TXT $top/OSTREL.COM $top/OSTREL.TXT $top/README.txt $top/SHA256SUMS $top/marrick.exe $top/ostrel.exe "
[ "$entries" = "$want" ] || fail "zip entries: $entries"
(cd "$work" && unzip -q "$zip")
found="$(cd "$work" && find . | sort | tr '\n' ' ')"
want=". ./$top ./$top/LICENSE.TXT ./$top/MARRICK.COM ./$top/MARRICK.TXT ./$top/NOTICES.TXT ./$top/OSTREL.COM ./$top/OSTREL.TXT ./$top/README.txt ./$top/SHA256SUMS ./$top/marrick.exe ./$top/ostrel.exe "
[ "$found" = "$want" ] || fail "zip unpacks into: $found"
(cd "$work/$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
[ "$(wc -l < "$work/$top/SHA256SUMS")" = 4 ] || fail "SHA256SUMS does not list four programs"
[ "$#" = 4 ] || fail "four programs to compare, not $#: $*"
for program in "$@"; do
  cmp -s "$work/$top/$(basename "$program")" "$program" || fail "$(basename "$program") differs from $program"
done

# Every line of the texts ends with CR LF, and there is no other CR; the
# pages are the plain-text pages of the sources, line for line.
crlf_only() {
  local lines
  lines="$(wc -l < "$1")"
  [ "$lines" -gt 20 ] || fail "$1 has $lines lines"
  [ "$(grep -c $'\r$' "$1")" = "$lines" ] || fail "$1 has lines without CR LF"
  [ "$(tr -cd '\r' < "$1" | wc -c)" = "$lines" ] || fail "$1 has a CR within a line"
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "$1's last line has no CR LF"
}
readme="$work/$top/README.txt"
crlf_only "$readme"
for tool in ostrel marrick; do
  page="$work/$top/$(tr a-z A-Z <<<"$tool").TXT"
  crlf_only "$page"
  tr -d '\r' < "$page" | cmp -s - "$source/man/$tool.1.txt" || fail "$page is not man/$tool.1.txt"
  grep -qE "There +are +no +options" "$page" || fail "$page says nothing of options"
done
for word in ostrel.exe marrick.exe OSTREL.COM MARRICK.COM OSTREL.TXT MARRICK.TXT SHA256SUMS \
            "Win32 Build Date:" 'C:\> ostrel ostrel.exe' 'pipe\image' 255; do
  grep -qF -- "$word" "$readme" || fail "README does not mention $word"
done
# Nothing of the other artefacts, of building, or of POSIX systems: device
# files, process substitution, FIFOs, signals, POSIX paths, prompts and tools.
for word in Linux .deb .tar.gz ostrel.1 musl scripts/ dist/ cmake bench/ \
            /dev/ '<(' FIFO SIGPIPE signal ./ zcat sha256sum; do
  if grep -qF -- "$word" "$readme"; then fail "README mentions $word"; fi
done
if grep -q '^\$ ' "$readme"; then fail "README shows a POSIX prompt"; fi
