#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""apt_archive.sh on apt sources of its own (through APT_CONFIG): the archive
of the release's suite, from one-line and deb822 sources, and a stop with a
message, not an address of its own, where they name none; in the user's
locale and in the Turkish one, whose lowercase of I is no i (made here from
Debian's locales by localedef, into a folder of the test's own).

    apt_archive_test.py SCRIPT

One unittest test; each case in each locale a subtest. Without the Turkish
locale's sources it says so in one line and fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import runtime

TURKISH = "tr_TR.UTF-8"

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


def make_turkish(folder):
    """Makes the Turkish locale in folder (for LOCPATH); what this machine
    lacks for it, or None."""
    if not shutil.which("localedef") or not os.path.exists("/usr/share/i18n/locales/tr_TR"):
        return "the Turkish locale's sources (/usr/share/i18n/locales/tr_TR)"
    made = subprocess.run(["localedef", "-i", "tr_TR", "-f", "UTF-8",
                           os.path.join(folder, TURKISH)], capture_output=True, text=True)
    if made.returncode not in (0, 1):  # 1: made, with warnings
        return "a Turkish locale that localedef makes (%s)" % made.stderr.strip()[-200:]
    return None


def turkish_environment(locales):
    """The environment of a user whose locale is Turkish, from locales."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("LC_") and name != "LANGUAGE"}
    return dict(env, LANG=TURKISH, LOCPATH=locales)


def run(script, folder, listing, parts, env=None):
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
    env = dict(env or os.environ, APT_CONFIG=config)
    return subprocess.run([script, "bookworm"], env=env, capture_output=True, text=True)


class AptArchiveTest(unittest.TestCase):
    script = None  # apt_archive.sh, from the command line
    locales = None  # the folder that holds the Turkish locale

    def test_the_turkish_locale_is_in_force(self):
        # Else the Turkish runs below would be runs in the C locale.
        env = turkish_environment(self.locales)
        shown = subprocess.run(["locale", "charmap"], env=env, capture_output=True, text=True)
        self.assertEqual((shown.stdout, shown.stderr), ("UTF-8\n", ""))
        lower = subprocess.run(["bash", "-c", 'word=URIs; echo "${word,,}"'], env=env,
                               capture_output=True, text=True)
        self.assertEqual(lower.stdout, "ur\u0131s\n")

    def test_sources(self):
        locales = {"the user's": None, "Turkish": turkish_environment(self.locales)}
        for (locale, env), (number, (listing, parts, archive)) in (
                (locale, case) for locale in locales.items() for case in enumerate(CASES)):
            with self.subTest(locale=locale, case=number), \
                    tempfile.TemporaryDirectory() as folder:
                done = run(self.script, folder, listing, parts, env)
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
    with tempfile.TemporaryDirectory() as locales:
        lacking = make_turkish(locales)
        if lacking:
            print(runtime.missing_tools("runtime.apt-archive", [lacking], ["locales"]))
            sys.exit(runtime.MISSING)
        AptArchiveTest.locales = locales
        passed = unittest.main(exit=False).result.wasSuccessful()
    sys.exit(0 if passed else 1)
