#!/usr/bin/env bash
# Two builds of the release from the same sources with the same
# SOURCE_DATE_EPOCH, in two different folders, give byte-identical programs,
# Debian package, zip and Linux tar.gz.
# Usage: reproducible.sh <source dir>
set -euo pipefail
source "$1/scripts/lib.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1794069002
for copy in one two; do
  cmake -S "$ROOT" -B "$work/$copy" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/$copy" -j "$(nproc)" >/dev/null
  package "$work/$copy"
  (cd "$work/$copy" && sha256sum release/* packages/*.deb packages/*.zip linux/*.tar.gz > "$work/$copy.sums")
done
cat "$work/one.sums"
if ! diff "$work/one.sums" "$work/two.sums"; then echo "FAIL: the two builds differ"; exit 1; fi
[ "$(wc -l < "$work/one.sums")" = 8 ] || { echo "FAIL: expected 8 artefacts"; exit 1; }
echo "1 passed, 0 failed"
