#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The README's recipe for Dask's distributed scheduler
(python/examples/dask_corpus.py), run as a user runs it: on a local cluster of
two worker processes, over a folder of images (the case table's small ones,
which hold every fault, and names with a blank and a byte beyond ASCII, in a
folder within), more of them than one task's batch. Each file's line must be
its name and what Ostrel prints last for it, and every file must have one,
in the order of the names.

    dask_test.py --ostrel OSTREL --recipe dask_corpus.py
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import images, table

OPTIONS = None
ADDRESS = "1010"


class DaskRecipeTest(unittest.TestCase):
    def test_recipe_on_a_local_cluster(self):
        try:
            import distributed  # noqa: F401
        except ImportError:
            self.fail("Dask's distributed scheduler is not installed for %s"
                      " (Debian: python3-distributed)" % sys.executable)
        folder = tempfile.mkdtemp(prefix="om-dask-")
        self.addCleanup(shutil.rmtree, folder)
        cases = table.load()
        small = [name for name, layout in cases["images"].items()
                 if images.regions(images.layout_of(cases, name))[0] <= images.LARGE]
        for i, name in enumerate(small * 3):
            place = os.path.join(folder, "more \xe9" if i % 2 else "", "%03d %s" % (i, name))
            self.assertEqual(images.write_image(place, images.layout_of(cases, name)), [])
        files = sorted(os.path.join(top, name) for top, _, names in os.walk(folder)
                       for name in names)
        self.assertGreater(len(files), 64, "fewer files than one batch")
        done = subprocess.run([sys.executable, OPTIONS.recipe, "--workers", "2", folder, ADDRESS],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace")[-2000:])
        want = []
        for path in files:
            run = subprocess.run([OPTIONS.ostrel, path, ADDRESS], stdout=subprocess.PIPE)
            want.append(os.fsencode(path) + b": " + run.stdout.rstrip(b"\n").split(b"\n")[-1])
        self.assertEqual(done.stdout.split(b"\n"), want + [b""])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--recipe", required=True)
    OPTIONS = parser.parse_args()
    unittest.main(argv=sys.argv[:1])
