#!/usr/bin/env bash
# The release zip holds exactly the four programs, the README and a SHA256SUMS
# that sha256sum -c accepts, and those programs are the ones in dist/. Its
# README speaks only of what the zip holds.
# Usage: release_zip.sh <dist dir>
set -euo pipefail
dist="$1"
zip="$(ls "$dist"/ostrel-marrick-*-win32-dos.zip)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip")
found="$(cd "$work" && find . -type f | sort | tr '\n' ' ')"
want="./MARRICK.COM ./OSTREL.COM ./README.md ./SHA256SUMS ./marrick.exe ./ostrel.exe "
[ "$found" = "$want" ] || { echo "FAIL: zip holds: $found"; exit 1; }
(cd "$work" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: SHA256SUMS"; exit 1; }
[ "$(wc -l < "$work/SHA256SUMS")" = 4 ] || { echo "FAIL: SHA256SUMS does not list four programs"; exit 1; }
for f in OSTREL.COM MARRICK.COM ostrel.exe marrick.exe SHA256SUMS; do
  cmp -s "$work/$f" "$dist/$f" || { echo "FAIL: $f differs from dist/"; exit 1; }
done
readme="$work/README.md"
for word in ostrel.exe marrick.exe OSTREL.COM MARRICK.COM SHA256SUMS "Win32 Build Date:"; do
  grep -qF -- "$word" "$readme" || { echo "FAIL: README does not mention $word"; exit 1; }
done
for word in Linux .deb .tar.gz ostrel.1 musl scripts/ dist/ cmake bench/; do
  if grep -qF -- "$word" "$readme"; then echo "FAIL: README mentions $word"; exit 1; fi
done
echo "1 passed, 0 failed"
