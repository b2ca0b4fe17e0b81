#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""pip installs the Python module from the source tree offline, as README.md
says: into a virtual environment that sees Debian's setuptools, from a copy
of the files that the module is built of (so that nothing is written into the
tree), with pip install --no-build-isolation; and from a source
distribution that setup.py sdist makes of that copy, as a package index
would hold it. The installed module then answers from outside the tree, with
its stubs and py.typed beside it.

    pip_install_test.py <source dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

from harness import images

SOURCE = None
# What the module is built of: setup.py names these.
PARTS = ["setup.py", "pyproject.toml", "MANIFEST.in", "CMakeLists.txt", "README.md", "LICENSE",
         "library", "translator", "platform", "python"]


class PipInstallTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="om-pip-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.tree = os.path.join(self.folder, "source")
        os.mkdir(self.tree)
        for part in PARTS:
            path = os.path.join(SOURCE, part)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(self.tree, part),
                                ignore=shutil.ignore_patterns("__pycache__", "*.egg-info"))
            else:
                shutil.copy(path, self.tree)
        environment = os.path.join(self.folder, "env")
        venv = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                               environment], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        self.assertEqual(venv.returncode, 0,
                         "python3 -m venv failed (Debian: python3-venv):\n" + venv.stdout)
        self.python = os.path.join(environment, "bin", "python")
        self.clean = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}

    def run_here(self, command, cwd):
        done = subprocess.run(command, cwd=cwd, env=self.clean, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        return done.stdout

    def install_and_run(self, what):
        """pip installs what (a folder or an archive) offline; the module
        answers from outside the tree."""
        self.run_here([self.python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                       "--no-deps", what], self.tree)
        image = os.path.join(self.folder, "image.exe")
        with open(image, "wb") as f:
            f.write(images.build_image({"sections": [[".text", "200", "1000", "200", "400"]]}))
        script = ("import os, sys, ostrelmarrick as om; d = os.path.dirname(om.__file__); "
                  "print(d.startswith(sys.prefix), om.__version__, "
                  "hex(om.rva_to_offset(sys.argv[1], 0x1010).address), "
                  "sorted(n for n in os.listdir(d) if n.endswith(('.pyi', '.typed'))))")
        self.assertEqual(self.run_here([self.python, "-c", script, image], self.folder),
                         "True %s 0x410 ['_ostrelmarrick.pyi', 'py.typed']\n"
                         % os.environ["PROJECT_VERSION"])

    def test_install_offline(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        command = re.search(r"^(?:\S+/)?pip install --no-build-isolation \.$", readme, re.M)
        self.assertTrue(command, "README.md gives no line 'pip install --no-build-isolation .'")
        self.install_and_run(".")

    def test_install_from_a_source_distribution(self):
        # It holds every file the build needs, and nothing of this machine's.
        dist = os.path.join(self.folder, "dist")
        self.run_here([self.python, "setup.py", "-q", "sdist", "--dist-dir", dist], self.tree)
        [archive] = os.listdir(dist)
        self.assertEqual(archive, "ostrelmarrick-%s.tar.gz" % os.environ["PROJECT_VERSION"])
        with tarfile.open(os.path.join(dist, archive)) as sdist:
            names = {name.split("/", 1)[1] for name in sdist.getnames() if "/" in name}
        for needed in ("CMakeLists.txt", "LICENSE", "library/ostrelmarrick.h.in",
                       "translator/walk.h", "platform/posix_file.h"):
            self.assertIn(needed, names)
        self.assertFalse([name for name in names if name.endswith((".so", ".o"))], names)
        self.install_and_run(os.path.join(dist, archive))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pip_install_test.py SOURCE")
    SOURCE = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
