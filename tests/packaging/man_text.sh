#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The readable copies of the man pages that the README links to
# (man/<tool>.1.txt, and the library's man/ostrelmarrick.3.txt) are the pages
# as built, rendered as plain text.
# Usage: man_text.sh <source dir> <build dir>
set -euo pipefail
source="$1" build="$2"
if ! command -v mandoc >/dev/null; then
  echo "The packaging.man_text tests cannot run, as this machine lacks mandoc: install Debian's mandoc (or run scripts/test, which also runs every test)."
  exit "${RUNTIME_MISSING:-1}"  # a failure, as tests/harness/runtime.py says
fi
failed=0
for page in ostrel.1 marrick.1 ostrelmarrick.3; do
  if ! mandoc -T ascii "$build/man/$page" | col -bx | diff -u "$source/man/$page.txt" -; then
    echo "FAIL: man/$page.txt is not the page as built; renew it with"
    echo "  mandoc -T ascii build/man/$page | col -bx > man/$page.txt"
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
