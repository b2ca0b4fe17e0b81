#!/usr/bin/env bash
# Installs into a temporary prefix and runs the installed tools, which are the
# very programs the tests run, static; lints the installed man pages.
# Usage: installed.sh <build dir> <sample image>
set -euo pipefail
build="$1" image="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for tool in ostrel marrick; do
  test -x "$prefix/bin/$tool" || { echo "FAIL: $tool not installed in bin/"; exit 1; }
  page="$prefix/share/man/man1/$tool.1.gz"
  test -f "$page" || { echo "FAIL: $page missing"; exit 1; }
  lint="$(zcat "$page" | mandoc -Tlint 2>&1; zcat "$page" | groff -ww -z -man 2>&1)"
  if [ -n "$lint" ]; then echo "FAIL: man page $tool.1: $lint"; exit 1; fi
done
# Nothing but the tools and their pages is installed.
found="$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
want="./bin/marrick ./bin/ostrel ./share/man/man1/marrick.1.gz ./share/man/man1/ostrel.1.gz "
[ "$found" = "$want" ] || { echo "FAIL: installed files: $found"; exit 1; }

for tool in ostrel marrick; do
  cmp -s "$prefix/bin/$tool" "$build/targets/$tool" || { echo "FAIL: installed $tool is not the one built"; exit 1; }
  # Static: no program interpreter, no shared library.
  if readelf -lW "$prefix/bin/$tool" | grep -q INTERP || readelf -dW "$prefix/bin/$tool" | grep -q NEEDED; then
    echo "FAIL: installed $tool is not static"; exit 1
  fi
done
out="$("$prefix/bin/ostrel" "$image" 1010 | tail -n 1)"
[ "$out" = "410 in .text" ] || { echo "FAIL: installed ostrel printed '$out'"; exit 1; }
out="$("$prefix/bin/marrick" "$image" | tail -n 3 | tr '\n' '|')"
[ "$out" = "1000-11FF Size:200 .text|2000-207F Size:80 .data|3000-30FF Size:100 .bss|" ] ||
  { echo "FAIL: installed marrick printed '$out'"; exit 1; }
# The page's examples are what the tools print.
for tool in ostrel marrick; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$tool.1.gz" 2>/dev/null | grep -q "Specified fileaddress address not found" ||
    { echo "FAIL: $tool.1 does not render"; exit 1; }
done
# What the pages say of a file that cannot be read (the status of a short one)
# and of a range that ends exactly at 2^32 (it holds nothing) is what the
# tools do.
top="$prefix/top.exe"
python3 - "$top" <<'EOF'
import struct, sys
# One section whose ranges in memory and in the file start at F0000000 and
# end at 2^32; no optional header.
header = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0, 0x102)
section = struct.pack("<8s4I16x", b"top", 0x10000000, 0xF0000000, 0x10000000, 0xF0000000)
open(sys.argv[1], "wb").write(b"MZ" + bytes(58) + struct.pack("<I", 64) + header + section)
EOF
for tool in ostrel marrick; do
  text="$(zcat "$prefix/share/man/man1/$tool.1.gz" | mandoc -T ascii | col -bx | tr -s ' \n' '  ')"
  for words in "such as /proc/self/mem" "of a file cut short at that point, 4, 7 or 10" \
               "ends exactly at 2^32" "shows as F0000000-FFFFFFFF, holds not even F0000000"; do
    grep -qF -- "$words" <<<"$text" || { echo "FAIL: $tool.1 does not say '$words'"; exit 1; }
  done
  out="$("$prefix/bin/$tool" /proc/self/mem | tail -n 1; echo "status ${PIPESTATUS[0]}")"
  [ "$out" = $'The file is too small.\nstatus 4' ] || { echo "FAIL: $tool /proc/self/mem: $out"; exit 1; }
  out="$("$prefix/bin/$tool" "$top" | tail -n 1)"
  [ "$out" = "F0000000-FFFFFFFF Size:10000000 top" ] || { echo "FAIL: $tool lists '$out'"; exit 1; }
  out="$("$prefix/bin/$tool" "$top" F0000000 | tail -n 1; echo "status ${PIPESTATUS[0]}")"
  [ "$out" = $'Specified fileaddress F0000000 not found in section table.\nstatus 1' ] ||
    { echo "FAIL: $tool finds F0000000: $out"; exit 1; }
done
echo "1 passed, 0 failed"
