#!/usr/bin/env bash
# A header that the platform layers include, changed alone, rebuilds every
# deliverable: the native tools, those for ARM64, and the Windows and DOS
# programs. Tried on a
# copy of the sources whose three platform files include a new header.
# Usage: header_rebuild.sh <source dir>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# What a build without the tests reads.
mkdir "$work/src"
cp -R "$root"/{CMakeLists.txt,README.md,cmake,man,packaging,platform,targets,translator} "$work/src/"
header="$work/src/platform/probe.h"
echo "// A header of the test." > "$header"
for layer in posix win32 dos; do
  sed -i '1i #include "probe.h"' "$work/src/platform/$layer.cpp"
done
cmake -S "$work/src" -B "$work/build" -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null

echo "// A header of the test, changed." > "$header"
cmake --build "$work/build" -j "$(nproc)" >/dev/null
failed=0
for program in targets/ostrel targets/marrick aarch64/ostrel aarch64/marrick \
               win32/ostrel.exe win32/marrick.exe dos/OSTREL.COM dos/MARRICK.COM; do
  if [ -z "$(find "$work/build/$program" -newer "$header")" ]; then
    echo "FAIL: $program was not rebuilt"
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "1 passed, 0 failed"
