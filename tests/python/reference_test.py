#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The tree's python/README.md, the Python module's reference page, is the
one the build writes from the module's docstrings, byte for byte.

    reference_test.py <build>/python/README.md <source>/python/README.md
"""
import difflib
import sys
import unittest

BUILT = TREE = None


class ReferenceTest(unittest.TestCase):
    def test_the_page_is_the_docstrings(self):
        with open(BUILT, encoding="utf-8") as f:
            built = f.read()
        with open(TREE, encoding="utf-8") as f:
            tree = f.read()
        self.assertIn("### `sections(image)`", built)
        if built != tree:
            diff = "".join(difflib.unified_diff(tree.splitlines(True), built.splitlines(True),
                                                TREE, BUILT))
            self.fail("python/README.md is not what the docstrings give; renew it with"
                      " cp %s %s\n%s" % (BUILT, TREE, diff))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: reference_test.py BUILT TREE")
    BUILT, TREE = sys.argv[1:]
    unittest.main(argv=sys.argv[:1])
