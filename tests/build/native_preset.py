#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The preset "native" holds the tests that HACKING.md says it holds: the
preset is configured into a temporary folder (configure alone: a unit-test
program not yet built is one test, <program>_NOT_BUILT, until it is), and
its list of tests (ctest -N) must hold every test or pattern that HACKING's
sentence "The preset holds ..." names in backquotes, and nothing else.
And the README's way to build and install the tools for one's own machine
with it, without the tests, installs the tools, their pages and the library.

    native_preset.py <source dir>
"""
import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None


def hacking_names(source):
    """The names and patterns (docs.escapes-*) of HACKING's sentence on what
    the preset holds."""
    with open(os.path.join(source, "HACKING.md"), encoding="utf-8") as f:
        text = " ".join(f.read().split())
    found = re.search(r"The preset holds (.*?) \(`build\.native-preset`", text)
    if not found:
        raise AssertionError("HACKING.md has no sentence \"The preset holds ...\"")
    return re.findall(r"`([^`]+)`", found.group(1))


class NativePresetTest(unittest.TestCase):
    def test_preset_tests(self):
        names = hacking_names(SOURCE)
        # A unit-test program, named as its target, is its cases once built.
        programs = [name for name in names if re.fullmatch(r"\w+_tests(?:_\w+)?", name)]
        patterns = [name for name in names if name not in programs]
        self.assertIn("translator_tests", programs)
        folder = tempfile.mkdtemp(prefix="native-preset-")
        self.addCleanup(shutil.rmtree, folder)
        configure = subprocess.run(["cmake", "--preset", "native", "-B", folder], cwd=SOURCE,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(configure.returncode, 0, configure.stdout)
        listed = subprocess.run(["ctest", "--test-dir", folder, "--show-only=json-v1"],
                                stdout=subprocess.PIPE, check=True, text=True)
        tests = [test["name"] for test in json.loads(listed.stdout)["tests"]]
        for pattern in patterns:
            with self.subTest(pattern):
                self.assertTrue([t for t in tests if fnmatch.fnmatchcase(t, pattern)],
                                "the preset holds no %s: %r" % (pattern, tests))
        with self.subTest("translator_tests"):
            self.assertIn("translator_tests_NOT_BUILT", tests)
        others = [t for t in tests if not any(fnmatch.fnmatchcase(t, p) for p in patterns)
                  and t not in [program + "_NOT_BUILT" for program in programs]]
        with self.subTest("no other test"):
            self.assertEqual(others, [], "the preset holds tests HACKING.md does not name")

    def test_install(self):
        folder = tempfile.mkdtemp(prefix="native-install-")
        self.addCleanup(shutil.rmtree, folder)
        build, prefix = os.path.join(folder, "build"), os.path.join(folder, "prefix")
        for command in (["cmake", "--preset", "native", "-DBUILD_TESTING=OFF", "-B", build],
                        ["cmake", "--build", build],
                        ["cmake", "--install", build, "--prefix", prefix, "--strip"]):
            done = subprocess.run(command, cwd=SOURCE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            self.assertEqual(done.returncode, 0, "%s\n%s" % (" ".join(command), done.stdout))
        for path in ("bin/ostrel", "bin/marrick", "share/man/man1/ostrel.1.gz",
                     "share/man/man1/marrick.1.gz", "share/man/man3/ostrelmarrick.3.gz",
                     "include/ostrelmarrick.h", "include/ostrelmarrick/statuses.h",
                     "lib/libostrelmarrick.so.0", "lib/libostrelmarrick.a",
                     "lib/pkgconfig/ostrelmarrick.pc",
                     "lib/cmake/OstrelMarrick/OstrelMarrickConfig.cmake"):
            with self.subTest(path):
                self.assertTrue(os.path.exists(os.path.join(prefix, path)), "not installed")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
