#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Inspects the 32-bit Windows programs with binutils: each must be a PE32
# image for i386, a console (CUI) program, and import from Windows' own DLLs
# only, so it runs on a bare Windows with nothing carried along.
# Usage: inspect_win32.sh OBJDUMP PROGRAM...
set -uo pipefail
# objdump's words as written here, whatever the builder's language.
export LC_ALL=C

objdump="$1"
shift
# Windows' own DLLs that a console program may use; a MinGW runtime DLL
# (libgcc_s_*, libstdc++-*, libwinpthread-*) or any other one fails the check.
system_dlls=" kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll shell32.dll "

failed=0
for program in "$@"; do
  problems=()
  if ! headers="$("$objdump" -p "$program" 2>&1)"; then
    problems+=("objdump cannot read it: $headers")
  else
    grep -Eq 'file format pei-i386$' <<<"$headers" || problems+=("not pei-i386")
    grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || problems+=("not PE32 (Magic 010b)")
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
    printf 'ok   %s: PE32 i386, Windows CUI, imports %s\n' "$program" "$(echo $dlls)"
  fi
done
[ "$failed" = 0 ]
