#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Inspects the Windows programs of one build with binutils: each must be a
# PE32 image for i386 (win32) or a PE32+ image for x86-64 (win64), a console
# (CUI) program, and import from Windows' own DLLs only, so it runs on a bare
# Windows with nothing carried along.
# Usage: inspect_win32.sh win32|win64 OBJDUMP PROGRAM...
set -uo pipefail
# objdump's words as written here, whatever the builder's language.
export LC_ALL=C

build="$1" objdump="$2"
shift 2
# Each build's format as objdump names it, and its optional header's magic.
case "$build" in
  win32) format=pei-i386 magic='010b[[:space:]]+\(PE32\)' kind="PE32 i386" ;;
  win64) format=pei-x86-64 magic='020b[[:space:]]+\(PE32\+\)' kind="PE32+ x86-64" ;;
  *) echo "FAIL: no Windows build $build (win32 or win64)"; exit 1 ;;
esac
# Windows' own DLLs that a console program may use; a MinGW runtime DLL
# (libgcc_s_*, libstdc++-*, libwinpthread-*) or any other one fails the check.
system_dlls=" kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll shell32.dll "

failed=0
for program in "$@"; do
  problems=()
  if ! headers="$("$objdump" -p "$program" 2>&1)"; then
    problems+=("objdump cannot read it: $headers")
  else
    grep -Eq "file format $format\$" <<<"$headers" || problems+=("not $format")
    grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || problems+=("not $kind (Magic $magic)")
    grep -Eq '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)' <<<"$headers" \
      || problems+=("not a console program (Subsystem 3)")
    dlls="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr -d '\r')"
    [ -n "$dlls" ] || problems+=("imports from no DLL at all")
    while read -r dll; do
      [ -n "$dll" ] || continue
      case "$system_dlls" in
        *" ${dll,,} "*) ;;
        *) problems+=("imports from $dll, not a Windows system DLL") ;;
      esac
    done <<<"$dlls"
  fi
  if ((${#problems[@]})); then
    failed=$((failed + 1))
    printf 'FAIL %s: %s\n' "$program" "$(IFS=';'; echo "${problems[*]}")"
  else
    printf 'ok   %s: %s, Windows CUI, imports %s\n' "$program" "$kind" "$(echo $dlls)"
  fi
done
[ "$failed" = 0 ]
