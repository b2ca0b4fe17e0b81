#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The Python module's Debian package, python3-ostrelmarrick, of this
# machine: lintian reports nothing down to pedantic (its one override
# says why); it holds the module
# where Debian's python3 finds it, its copyright file and changelog, and
# nothing else; it depends on the python3 it was built for and on glibc; and,
# unpacked, the module that Debian's python3 imports from it answers as
# ostrel and marrick do.
# Usage: python_package.sh <deb> <ostrel> <marrick> <source dir>
set -euo pipefail
deb="$1" ostrel="$2" marrick="$3" source="$4"
fail() { echo "FAIL: $*"; exit 1; }
for tool in lintian dpkg-deb; do
  command -v "$tool" >/dev/null || {
    echo "The test of the Python module's package cannot run, as this machine lacks $tool: install Debian's lintian and dpkg (or run scripts/test)."
    exit 1
  }
done
[ -f "$deb" ] || fail "no $deb: the target dist makes it"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tags="$(lintian --pedantic --display-info --display-experimental \
          --fail-on error,warning,info,pedantic "$deb")" || fail "lintian: $tags"
[ -z "$tags" ] || fail "lintian reports: $tags"

python="$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
depends="$(dpkg-deb --field "$deb" Depends)"
grep -qE "^python3 \(>= $python~\), python3 \(<< [0-9.]+\), libc6 \(>= [0-9.]+\)\$" <<<"$depends" ||
  fail "Depends: $depends"
[ "$(dpkg-deb --field "$deb" Section)" = python ] || fail "not in the section python"

suffix="$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')"
got="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}' | sort)"
want="$(sort <<EOF2
-rw-r--r-- ./usr/lib/python3/dist-packages/ostrelmarrick/__init__.py
-rw-r--r-- ./usr/lib/python3/dist-packages/ostrelmarrick/_ostrelmarrick$suffix
-rw-r--r-- ./usr/lib/python3/dist-packages/ostrelmarrick/_ostrelmarrick.pyi
-rw-r--r-- ./usr/lib/python3/dist-packages/ostrelmarrick/_types.py
-rw-r--r-- ./usr/lib/python3/dist-packages/ostrelmarrick/py.typed
-rw-r--r-- ./usr/share/doc/python3-ostrelmarrick/changelog.gz
-rw-r--r-- ./usr/share/doc/python3-ostrelmarrick/copyright
-rw-r--r-- ./usr/share/lintian/overrides/python3-ostrelmarrick
EOF2
)"
[ "$got" = "$want" ] || fail "the package holds:
$got
expected:
$want"

# Unpacked, the module answers as the tools do, on a small image.
dpkg-deb -x "$deb" "$work/root"
PYTHONPATH="$source/tests" /usr/bin/python3 - "$work" <<'EOF2'
import sys
from harness import images
images.write_image(sys.argv[1] + "/sample.dll", {"sections": [
    [".text", "200", "1000", "200", "400"], [".data", "80", "2000", "200", "600"]]})
EOF2
answers() {
  PYTHONPATH="$work/root/usr/lib/python3/dist-packages" /usr/bin/python3 -I -c '
import sys
sys.path.insert(0, sys.argv[1])
import ostrelmarrick
assert ostrelmarrick.__file__.startswith(sys.argv[1]), ostrelmarrick.__file__
image = sys.argv[2]
for s in ostrelmarrick.sections(image):
    print("%X-%X Size:%X %s" % (s.file_range.start, s.file_range.end, s.file_range.length, s.name.decode()))
for match in ostrelmarrick.rva_to_offset(image, 0x1010), ostrelmarrick.offset_to_rva(image, 0x610):
    print("%X in %s" % (match.address, match.name.decode()))
' "$work/root/usr/lib/python3/dist-packages" "$work/sample.dll"
}
tools() {
  "$ostrel" "$work/sample.dll" | tail -n +5
  "$ostrel" "$work/sample.dll" 1010 | tail -n +5
  "$marrick" "$work/sample.dll" 610 | tail -n +5
}
module="$(answers)" || fail "the module of the package does not run: $module"
[ "$module" = "$(tools)" ] || fail "the module answers:
$module
the tools:
$(tools)"
echo "python3-ostrelmarrick: lintian clean, its files, its module answering as the tools"
