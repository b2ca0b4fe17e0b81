# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# What the package tests (rpm_package.sh, arch_package.sh) do alike around
# their package manager, sourced by them: the fresh root, the installed
# programs and their runs on the case table, and what a removal leaves.
# They set work, tools, version, python and emulator, and define fail.

runner="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/e2e/run_native.py"

# make_root: $work/root, holding the folders that a system's own packages
# own (a package manager leaves to them the folders it makes for a package's
# files, or removes those the package alone names); before lists it.
make_root() {
  root="$work/root"
  mkdir -p "$root/usr/bin" "$root/usr/share/man/man1" "$root/usr/share/licenses"
  before="$(cd "$root" && find . | sort)"
}

# check_programs: the installed programs are the very ones built, and their
# man pages render.
check_programs() {
  for tool in ostrel marrick; do
    cmp -s "$root/usr/bin/$tool" "$tools/$tool" || fail "$tool differs from the one built"
    MANWIDTH=80 man -l "$root/usr/share/man/man1/$tool.1.gz" 2>/dev/null |
      grep -qE "There +are +no +options" || fail "$tool.1.gz does not render"
  done
}

# run_table: the installed programs on the case table's native cases (the
# harness's runner, under the machine's emulator); sets status to 1 where a
# case failed, so that the removal is still checked.
run_table() {
  status=0
  for part in e2e hostile; do
    "$python" "$runner" "$part" --ostrel "$root/usr/bin/ostrel" --marrick "$root/usr/bin/marrick" \
      ${emulator:+--emulator "$emulator"} --work "$work/runs-$part" || status=1
  done
}

# nothing_left <database folder> <manager>: after the removal the root holds
# what it held before, and the manager's database folder.
nothing_left() {
  local database="./$1" after left
  after="$(cd "$root" && find . -not -path ./var -not -path ./var/lib -not -path "$database" \
             -not -path "$database/*" | sort)"
  left="$(comm -13 <(echo "$before") <(echo "$after"))"
  [ -z "$left" ] || fail "left behind: $left"
  echo "ok   removed, nothing left but $2's database"
}
