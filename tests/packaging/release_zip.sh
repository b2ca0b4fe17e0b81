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
# With --win64, the same of the 64-bit Windows zip, which holds the two x64
# programs and no DOS program, and whose README speaks of 64-bit Windows.
# Usage: release_zip.sh [--win64] <dist dir> <source dir> <program>...
set -euo pipefail
# The listings sorted, and the tools' words, as written here, whatever the
# builder's language.
export LC_ALL=C
# Each zip: its name's end, its files, the programs it holds, the banner
# word of its README and the words that its README must not say (the 64-bit
# one's speaks of no DOS program).
bundle=win32-dos banner_word=Win32 not_said="" programs=4
names="LICENSE.TXT MARRICK.COM MARRICK.TXT NOTICES.TXT OSTREL.COM"
if [ "${1:-}" = --win64 ]; then
  bundle=win64 banner_word=Win64 not_said=".COM" programs=2
  names="LICENSE.TXT MARRICK.TXT NOTICES.TXT"
  shift
fi
names="$names OSTREL.TXT README.txt SHA256SUMS marrick.exe ostrel.exe"
dist="$1" source="$2"
shift 2
zip="$(ls "$dist"/ostrel-marrick-*-"$bundle".zip)"
top="$(basename "$zip" .zip)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

entries="$(unzip -Z1 "$zip" | tr '\n' ' ')"
want="$top/ $(for name in $names; do printf '%s ' "$top/$name"; done)"
[ "$entries" = "$want" ] || fail "zip entries: $entries"
(cd "$work" && unzip -q "$zip")
found="$(cd "$work" && find . | sort | tr '\n' ' ')"
want=". ./$top $(for name in $names; do printf '%s ' "./$top/$name"; done)"
[ "$found" = "$want" ] || fail "zip unpacks into: $found"
(cd "$work/$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
[ "$(wc -l < "$work/$top/SHA256SUMS")" = "$programs" ] || fail "SHA256SUMS does not list $programs programs"
[ "$#" = "$programs" ] || fail "$programs programs to compare, not $#: $*"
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
said="OSTREL.COM MARRICK.COM 255"
[ "$bundle" = win32-dos ] || said="64-bit WoW64"
for word in ostrel.exe marrick.exe $said OSTREL.TXT MARRICK.TXT SHA256SUMS \
            "$banner_word Build Date:" 'C:\> ostrel ostrel.exe' 'pipe\image'; do
  grep -qF -- "$word" "$readme" || fail "README does not mention $word"
done
# Nothing of the other artefacts, of building, or of POSIX systems: device
# files, process substitution, FIFOs, signals, POSIX paths, prompts and tools.
for word in Linux .deb .tar.gz ostrel.1 musl scripts/ dist/ cmake bench/ \
            /dev/ '<(' FIFO SIGPIPE signal ./ zcat sha256sum $not_said; do
  if grep -qF -- "$word" "$readme"; then fail "README mentions $word"; fi
done
if grep -q '^\$ ' "$readme"; then fail "README shows a POSIX prompt"; fi
