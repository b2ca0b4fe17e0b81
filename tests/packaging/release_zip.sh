#!/usr/bin/env bash
# The release zip unpacks into one folder, named as the zip, that holds
# exactly the four programs, the README and a SHA256SUMS that sha256sum -c
# accepts, and those programs are the ones in dist/. Its README has CR LF line
# ends and speaks only of what the zip holds, for Windows and DOS.
# Usage: release_zip.sh <dist dir>
set -euo pipefail
dist="$1"
zip="$(ls "$dist"/ostrel-marrick-*-win32-dos.zip)"
top="$(basename "$zip" .zip)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

entries="$(unzip -Z1 "$zip" | tr '\n' ' ')"
want="$top/ $top/MARRICK.COM $top/OSTREL.COM $top/README.md $top/SHA256SUMS $top/marrick.exe $top/ostrel.exe "
[ "$entries" = "$want" ] || fail "zip entries: $entries"
(cd "$work" && unzip -q "$zip")
found="$(cd "$work" && find . | sort | tr '\n' ' ')"
want=". ./$top ./$top/MARRICK.COM ./$top/OSTREL.COM ./$top/README.md ./$top/SHA256SUMS ./$top/marrick.exe ./$top/ostrel.exe "
[ "$found" = "$want" ] || fail "zip unpacks into: $found"
(cd "$work/$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
[ "$(wc -l < "$work/$top/SHA256SUMS")" = 4 ] || fail "SHA256SUMS does not list four programs"
for f in OSTREL.COM MARRICK.COM ostrel.exe marrick.exe SHA256SUMS; do
  cmp -s "$work/$top/$f" "$dist/$f" || fail "$f differs from dist/"
done

readme="$work/$top/README.md"
# Every line ends with CR LF, and there is no other CR.
lines="$(wc -l < "$readme")"
[ "$lines" -gt 100 ] || fail "README has $lines lines"
[ "$(grep -c $'\r$' "$readme")" = "$lines" ] || fail "README has lines without CR LF"
[ "$(tr -cd '\r' < "$readme" | wc -c)" = "$lines" ] || fail "README has a CR within a line"
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "README's last line has no CR LF"
for word in ostrel.exe marrick.exe OSTREL.COM MARRICK.COM SHA256SUMS "Win32 Build Date:" \
            'C:\> ostrel ostrel.exe' 'pipe\image'; do
  grep -qF -- "$word" "$readme" || fail "README does not mention $word"
done
# Nothing of the other artefacts, of building, or of POSIX systems: device
# files, process substitution, FIFOs, signals, POSIX paths, prompts and tools.
for word in Linux .deb .tar.gz ostrel.1 musl scripts/ dist/ cmake bench/ \
            /dev/ '<(' FIFO SIGPIPE signal ./ zcat sha256sum; do
  if grep -qF -- "$word" "$readme"; then fail "README mentions $word"; fi
done
if grep -q '^\$ ' "$readme"; then fail "README shows a POSIX prompt"; fi
echo "1 passed, 0 failed"
