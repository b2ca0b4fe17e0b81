#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Installs into a temporary prefix: exactly the tools (the very programs the
# tests run, static) and their man pages, which lint clean, render, and say
# what the tools do; the installed tools pass the native cases of the case
# table, through the harness's runner (tests/e2e/run_native.py).
# Usage: installed.sh <build dir> <folder of the tools built> <python3>
#        (the harness on PYTHONPATH, as ctest sets it)
set -euo pipefail
build="$1" built="$2" python="$3"
# The pages are linted and read as mandoc renders them.
if ! command -v mandoc >/dev/null; then
  echo "The packaging.install tests cannot run, as this machine lacks mandoc: install Debian's mandoc (or run scripts/test, which also runs every test)."
  exit "${RUNTIME_MISSING:-1}"  # a failure, as tests/harness/runtime.py says
fi
runner="$(cd "$(dirname "$0")/.." && pwd)/e2e/run_native.py"
prefix="$(mktemp -d)" work="$(mktemp -d)"
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for tool in ostrel marrick; do
  test -x "$prefix/bin/$tool" || { echo "FAIL: $tool not installed in bin/"; exit 1; }
  page="$prefix/share/man/man1/$tool.1.gz"
  test -f "$page" || { echo "FAIL: $page missing"; exit 1; }
  lint="$(zcat "$page" | mandoc -Tlint 2>&1; zcat "$page" | groff -ww -z -man 2>&1)"
  if [ -n "$lint" ]; then echo "FAIL: man page $tool.1: $lint"; exit 1; fi
done
# Nothing but the tools and their pages, and the library (library/), is
# installed.
found="$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
lib="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
want="./bin/marrick ./bin/ostrel ./include/ostrelmarrick.h ./include/ostrelmarrick/statuses.h \
./$lib/cmake/OstrelMarrick/OstrelMarrickConfig.cmake \
./$lib/cmake/OstrelMarrick/OstrelMarrickConfigVersion.cmake \
./$lib/cmake/OstrelMarrick/OstrelMarrickTargets-release.cmake \
./$lib/cmake/OstrelMarrick/OstrelMarrickTargets.cmake ./$lib/libostrelmarrick.a \
./$lib/libostrelmarrick.so.0.1 ./$lib/pkgconfig/ostrelmarrick.pc \
./share/man/man1/marrick.1.gz ./share/man/man1/ostrel.1.gz ./share/man/man3/ostrelmarrick.3.gz "
[ "$found" = "$want" ] || { echo "FAIL: installed files: $found"; exit 1; }

for tool in ostrel marrick; do
  cmp -s "$prefix/bin/$tool" "$built/$tool" || { echo "FAIL: installed $tool is not the one built"; exit 1; }
  # Static: no program interpreter, no shared library.
  if readelf -lW "$prefix/bin/$tool" | grep -q INTERP || readelf -dW "$prefix/bin/$tool" | grep -q NEEDED; then
    echo "FAIL: installed $tool is not static"; exit 1
  fi
done
# The page's examples are what the tools print.
for tool in ostrel marrick; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$tool.1.gz" 2>/dev/null | grep -q "Specified fileaddress address not found" ||
    { echo "FAIL: $tool.1 does not render"; exit 1; }
done
# The pages say what the tools do with a file that cannot be read (the status
# of a short one) and with a range that ends exactly at 2^32 (it holds
# nothing); the case table's unreadable-file and range-ending-at-2-32 cases
# show that the tools do so.
for tool in ostrel marrick; do
  text="$(zcat "$prefix/share/man/man1/$tool.1.gz" | mandoc -T ascii | col -bx | tr -s ' \n' '  ')"
  for words in "such as /proc/self/mem" "of a file cut short at that point, 4, 7 or 10" \
               "ends exactly at 2^32" "shows as F0000000-FFFFFFFF, holds not even F0000000"; do
    grep -qF -- "$words" <<<"$text" || { echo "FAIL: $tool.1 does not say '$words'"; exit 1; }
  done
done
echo "ok   installed files, man pages"

status=0
for part in e2e hostile; do
  "$python" "$runner" "$part" --ostrel "$prefix/bin/ostrel" --marrick "$prefix/bin/marrick" \
    --work "$work/$part" || status=1
done
exit "$status"
