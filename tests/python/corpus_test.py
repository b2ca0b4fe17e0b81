#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The README's corpus recipes, run as a user runs them over a folder of
images (the case table's small ones, which hold every fault, with names with
a blank and a byte beyond ASCII, some in a folder within), more of them than
one task's batch: the one for Dask's distributed scheduler
(python/examples/dask_corpus.py) on a local cluster of two worker processes,
and the README's thread pool. Each file's line must be its name and what
Ostrel prints last for it, and every file must have one, in the order of the
names.

    corpus_test.py --ostrel OSTREL --recipe dask_corpus.py --readme README.md
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import images, table

OPTIONS = None
ADDRESS = "1010"


class CorpusRecipesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="om-corpus-")
        folder = os.path.join(cls.top, "corpus")
        cases = table.load()
        small = [name for name, layout in cases["images"].items()
                 if images.regions(images.layout_of(cases, name))[0] <= images.LARGE]
        for i, name in enumerate(small * 3):
            place = os.path.join(folder, "more \xe9" if i % 2 else "", "%03d %s" % (i, name))
            if images.write_image(place, images.layout_of(cases, name)):
                raise AssertionError("%s was not written" % place)
        cls.folder = folder
        cls.files = sorted(os.path.join(top, name) for top, _, names in os.walk(folder)
                           for name in names)
        # What Ostrel prints last for each file.
        cls.answers = []
        for path in cls.files:
            run = subprocess.run([OPTIONS.ostrel, path, ADDRESS], stdout=subprocess.PIPE)
            cls.answers.append(run.stdout.rstrip(b"\n").split(b"\n")[-1])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top)

    def test_dask_on_a_local_cluster(self):
        try:
            import distributed  # noqa: F401
        except ImportError:
            self.fail("Dask's distributed scheduler is not installed for %s"
                      " (Debian: python3-distributed)" % sys.executable)
        self.assertGreater(len(self.files), 64, "fewer files than one batch")
        done = subprocess.run([sys.executable, OPTIONS.recipe, "--workers", "2", self.folder,
                               ADDRESS], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace")[-2000:])
        want = [os.fsencode(path) + b": " + answer
                for path, answer in zip(self.files, self.answers)]
        self.assertEqual(done.stdout.split(b"\n"), want + [b""])

    def test_the_readme_thread_pool(self):
        with open(OPTIONS.readme, encoding="utf-8") as f:
            blocks = re.findall(r"^```python\n(.*?)^```", f.read(), re.M | re.S)
        recipe = [block for block in blocks if "ThreadPoolExecutor" in block]
        self.assertEqual(len(recipe), 1, "README.md has no one Python block with a thread pool")
        done = subprocess.run([sys.executable, "-c", recipe[0]], cwd=self.top,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace")[-2000:])
        want = ["%s: %s" % (os.path.relpath(path, self.top), answer.decode("latin-1"))
                for path, answer in zip(self.files, self.answers)]
        self.assertEqual(done.stdout.decode().split("\n"), want + [""])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--readme", required=True)
    OPTIONS = parser.parse_args()
    unittest.main(argv=sys.argv[:1])
