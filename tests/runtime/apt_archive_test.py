#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""apt_archive.sh on apt sources of its own (through APT_CONFIG): the archive
of the release's suite, from one-line and deb822 sources, and a stop with a
message, not an address of its own, where they name none.

    apt_archive_test.py SCRIPT

One unittest test; each case a subtest.
"""
import os
import subprocess
import sys
import tempfile
import unittest

NONE = None  # the script stops: status 1, a message, nothing printed
# (sources.list, {file in sources.list.d: text}, the archive printed)
CASES = [
    ("# deb file:/srv/commented/debian bookworm main\n"
     "deb-src file:/srv/source/debian bookworm main\n"
     "deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] file:/srv/one/debian bookworm main\n"
     "deb file:/srv/two/debian bookworm main\n",
     {}, "file:/srv/one/debian"),
    ("deb file:/srv/security/debian-security bookworm-security main\n"
     "deb file:/srv/updates/debian bookworm-updates main\n"
     "deb file:/srv/next/debian trixie main\n",
     {}, NONE),
    ("", {"debian.sources":
          "Types: deb\n"
          "# file:/srv/snapshot/archive/debian/20250520T000000Z\n"
          "URIs: file:/srv/main/debian\n"
          "Suites: bookworm bookworm-updates\n"
          "Components: main\n"
          "\n"
          "Types: deb\n"
          "URIs: file:/srv/security/debian-security\n"
          "Suites: bookworm-security\n"}, "file:/srv/main/debian"),
    ("", {"a.sources":
          "Types: deb\nURIs: file:/srv/updates/debian\nSuites: bookworm-updates\n\n"
          "Enabled: no\nTypes: deb\nURIs: file:/srv/off/debian\nSuites: bookworm\n\n"
          "Types: deb-src\nURIs: file:/srv/source/debian\nSuites: bookworm\n\n"
          "types:\tdeb-src deb\nuris: file:/srv/first/debian  file:/srv/second/debian\n"
          "suites: bookworm-updates\tbookworm\n"}, "file:/srv/first/debian"),
    ("", {"other.sources": "Types: deb\nURIs: file:/srv/other/apt\nSuites: nodistro\n",
          "vendor.list": "deb file:/srv/vendor/apt vendor-bookworm main\n"}, NONE),
    ("", {"mirror.list": "deb file:/srv/mirror/debian bookworm main\n"},
     "file:/srv/mirror/debian"),
    ("", {}, NONE),
]


def run(script, folder, listing, parts):
    sources = os.path.join(folder, "sources.list")
    sources_d = os.path.join(folder, "sources.list.d")
    os.makedirs(sources_d)
    with open(sources, "w") as f:
        f.write(listing)
    for name, text in parts.items():
        with open(os.path.join(sources_d, name), "w") as f:
            f.write(text)
    config = os.path.join(folder, "apt.conf")
    with open(config, "w") as f:
        f.write('Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' % (sources, sources_d))
    env = dict(os.environ, APT_CONFIG=config)
    return subprocess.run([script, "bookworm"], env=env, capture_output=True, text=True)


class AptArchiveTest(unittest.TestCase):
    script = None  # apt_archive.sh, from the command line

    def test_sources(self):
        for number, (listing, parts, archive) in enumerate(CASES):
            with self.subTest(case=number), tempfile.TemporaryDirectory() as folder:
                done = run(self.script, folder, listing, parts)
                if archive is NONE:
                    good = (done.returncode == 1 and done.stdout == "" and
                            "found no Debian archive" in done.stderr and
                            done.stderr.count("\n") == 1)
                else:
                    good = (done.returncode == 0 and done.stdout == archive + "\n" and
                            done.stderr == "")
                self.assertTrue(good, "status %d, output %r, errors %r; expected %s"
                                % (done.returncode, done.stdout, done.stderr, archive or "none"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    AptArchiveTest.script = os.path.abspath(sys.argv.pop(1))
    unittest.main()
