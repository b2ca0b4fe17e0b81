#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Prints the Debian archive this machine installs its own release from: the
# first URI of an entry of type deb for that suite in its apt sources, one-line
# or deb822, found where apt's configuration puts them. Stops with a message
# where there is none: nothing else is taken.
#
# usage: apt_archive.sh [SUITE]   (by default this machine's release)
set -euo pipefail
# Its awk and sed match and lowercase ASCII keys ("URIs"), as in any locale:
# in the C locale's rules, not the user's (in Turkish, mawk's tolower leaves
# the I of "URIs").
export LC_ALL=C

suite="${1:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}"
eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
list="${list:-/etc/apt/sources.list}"
parts="${parts:-/etc/apt/sources.list.d/}"

uris() {
  local file
  for file in "$list" "$parts"*.list; do
    if [ -f "$file" ]; then sed 's/#.*//' "$file"; fi
  done | awk -v suite="$suite" '
    $1 == "deb" {
      sub(/^deb[ \t]+(\[[^]]*\][ \t]*)?/, "")
      if ($2 == suite) print $1
    }'
  for file in "$parts"*.sources; do
    if [ -f "$file" ]; then sed '/^[[:space:]]*#/d' "$file"; echo; fi
  done | awk -v suite="$suite" '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = uris = suites = ""; enabled = "yes"
      for (i = 1; i <= NF; i++) {
        line = $i; gsub(/\t/, " ", line)
        key = tolower(line); sub(/:.*/, "", key)
        value = line; sub(/^[^:]*:[ ]*/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "enabled") enabled = tolower(value)
      }
      if (enabled != "no" && index(" " types " ", " deb ") && index(" " suites " ", " " suite " ")) {
        split(uris, uri, / +/); print uri[1]
      }
    }'
}

archive=""
if [ -n "$suite" ]; then archive="$(uris | head -n 1)" || true; fi
if [ -z "$archive" ]; then
  echo "$(basename "$0"): found no Debian archive in this machine's apt sources: no entry of type deb for the" \
       "suite ${suite:-of this release} in $list or ${parts}" >&2
  exit 1
fi
echo "$archive"
