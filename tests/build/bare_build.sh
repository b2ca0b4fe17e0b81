#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The build on a system with nothing but CMake and a C++ compiler, made here
# by hiding musl and every cross compiler from it (CMake's
# CMAKE_DISABLE_FIND_PACKAGE_<name>), and objcopy and strip, which only
# polish a program and which a toolchain may lack (LLVM's alone, macOS's): the
# build sees this system's programs but those, on a PATH of their own, and
# CMake searches none of the usual folders. It runs the README's three
# commands:
# - configure says, one line each, that the native tools take the system's C
#   library and what it leaves out, with what it lacks;
# - the same configure with REQUIRE_ALL fails, naming them;
# - the build gives native tools that pass the native cases of the case table,
#   and `cmake --install --strip` installs them with their man pages.
# Usage: bare_build.sh <source dir> <work dir> <python3>
set -euo pipefail
root="$1" work="$2" python="$3"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# The programs' folder lies apart, where no blank is: the build folder may
# hold one, which a make program's own path may not (CMake's Makefiles).
bin="$(mktemp -d)"
trap 'rm -rf "$bin"' EXIT
for program in /usr/bin/*; do
  case "${program##*/}" in *objcopy*|*strip*) ;; *) ln -s "$program" "$bin/" ;; esac
done
export PATH="$bin"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_Musl=ON -DCMAKE_DISABLE_FIND_PACKAGE_CrossCompiler=ON
        "-DCMAKE_IGNORE_PATH=/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin"
        -DCMAKE_CXX_COMPILER="$bin/g++")

cmake -S "$root" -B "$work/build" "${hidden[@]}" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  fail "configure failed: $(cat "$work/configure.log")"
grep -x -- "-- Native tools: linked statically with the system's C library (no musl here; Debian: musl-dev)" \
  "$work/configure.log" >/dev/null || fail "configure does not say how the tools are linked"
for tool in OBJCOPY STRIP; do
  grep -qx "CMAKE_$tool:FILEPATH=CMAKE_$tool-NOTFOUND" "$work/build/CMakeCache.txt" ||
    fail "configure found $(grep "^CMAKE_$tool:" "$work/build/CMakeCache.txt"), which should be hidden"
done
left_out="$(sed -n 's/^-- Left out: //p' "$work/configure.log")"
echo "$left_out"
# The tools for each Linux machine of the table but this one, each for want
# of its cross compiler.
# The library's packages of each of them too, for the same want (this
# machine's are built with the host's compiler).
linux_lines="" linux_names="" library_lines="" library_names=""
while IFS=$'\t' read -r _ triplet name; do
  linux_lines+="ostrel and marrick for Linux on $name (no $triplet-g++; Debian: g++-${triplet//_/-})"$'\n'
  linux_names+="ostrel and marrick for Linux on $name; "
  library_lines+="the library's Debian packages for Linux on $name (no $triplet-g++; Debian: g++-${triplet//_/-})"$'\n'
  library_names+="the library's Debian packages for Linux on $name; "
done < "$work/build/other_linux_machines.tsv"
[ -n "$linux_names" ] || fail "the table names no Linux machine but this one"
want="ostrel.exe and marrick.exe for 32-bit Windows (no i686-w64-mingw32-g++; Debian: g++-mingw-w64-i686)
ostrel.exe and marrick.exe for 64-bit Windows (no x86_64-w64-mingw32-g++; Debian: g++-mingw-w64-x86-64)
OSTREL.COM and MARRICK.COM for DOS (no objcopy, which writes the flat image of a .COM program; Debian: binutils)
${linux_lines}${library_lines}the Debian package and the Linux tar.gz (they ship the tools linked with musl; Debian: musl-dev)
the Windows and DOS zip (it holds the Windows and the DOS programs; the Windows programs and the DOS programs are left out)
the 64-bit Windows zip (it holds the 64-bit Windows programs, which are left out)"
[ "$left_out" = "$want" ] || fail "configure leaves out, it says:
$left_out
expected:
$want"

if cmake -S "$root" -B "$work/required" "${hidden[@]}" -DBUILD_TESTING=OFF -DREQUIRE_ALL=ON \
     >"$work/required.log" 2>&1; then
  fail "configure with REQUIRE_ALL succeeded although it leaves things out"
fi
# CMake wraps the message: compared with its lines joined.
tr -s ' \n' ' ' <"$work/required.log" |
  grep -qF "REQUIRE_ALL is on, and this build would leave out: ostrel.exe and marrick.exe for 32-bit Windows; ostrel.exe and marrick.exe for 64-bit Windows; OSTREL.COM and MARRICK.COM for DOS; ${linux_names}${library_names}the Debian package and the Linux tar.gz; the Windows and DOS zip; the 64-bit Windows zip " ||
  fail "configure with REQUIRE_ALL does not name what is left out: $(cat "$work/required.log")"

cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  fail "the build failed: $(tail -n 30 "$work/build.log")"
cmake --install "$work/build" --prefix "$work/installed" --strip >/dev/null
for tool in ostrel marrick; do
  [ -x "$work/installed/bin/$tool" ] || fail "no bin/$tool installed"
  [ -f "$work/installed/share/man/man1/$tool.1.gz" ] || fail "no man page for $tool installed"
  # Linked with the system's C library (here glibc, which leaves its name in
  # the program, stripped too), not with musl.
  grep -q GLIBC "$work/installed/bin/$tool" || fail "$tool is not linked with the system's C library"
done

for part in e2e hostile; do
  "$python" "$root/tests/e2e/run_native.py" "$part" --ostrel "$work/installed/bin/ostrel" \
    --marrick "$work/installed/bin/marrick" --work "$work/$part"
done
