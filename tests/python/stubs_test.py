#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Python module's types: mypy's stubtest finds the stubs
(_ostrelmarrick.pyi) and the typed package the same as the module as built,
and the README's Python examples pass mypy --strict against them.

    stubs_test.py README.md
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

README = None


class StubsTest(unittest.TestCase):
    def setUp(self):
        try:
            import mypy  # noqa: F401
        except ImportError:
            self.fail("mypy is not installed for %s (Debian: python3-mypy)" % sys.executable)
        folder = tempfile.TemporaryDirectory(prefix="om-stubs-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def mypy(self, *arguments):
        return subprocess.run([sys.executable, "-m", *arguments], cwd=self.folder,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_stubs_are_the_module(self):
        done = self.mypy("mypy.stubtest", "--mypy-config-file", os.devnull, "ostrelmarrick")
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_readme_examples_type_check(self):
        with open(README, encoding="utf-8") as f:
            blocks = re.findall(r"^```python\n(.*?)^```", f.read(), re.M | re.S)
        self.assertTrue(blocks, "README.md has no Python example")
        for number, block in enumerate(blocks):
            with self.subTest(block=number):
                path = os.path.join(self.folder, "example%d.py" % number)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(block)
                done = self.mypy("mypy", "--strict", "--cache-dir", os.path.join(self.folder,
                                 "cache"), "--allow-untyped-defs", path)
                self.assertEqual(done.returncode, 0, done.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: stubs_test.py README.md")
    README = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
