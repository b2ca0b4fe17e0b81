#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""pip installs the Python module from the source tree offline, as README.md
says: into a virtual environment that sees Debian's setuptools, from a copy
of the files that the module is built of (so that nothing is written into the
tree), with pip install --no-build-isolation; the installed module then
answers from outside the tree, with its stubs and py.typed beside it.

    pip_install_test.py <source dir>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import images

SOURCE = None
# What the module is built of: setup.py names these.
PARTS = ["setup.py", "pyproject.toml", "CMakeLists.txt", "library", "translator", "platform",
         "python"]


class PipInstallTest(unittest.TestCase):
    def test_install_offline(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        command = re.search(r"^(?:\S+/)?pip install --no-build-isolation \.$", readme, re.M)
        self.assertTrue(command, "README.md gives no line 'pip install --no-build-isolation .'")
        folder = tempfile.mkdtemp(prefix="om-pip-")
        self.addCleanup(shutil.rmtree, folder)
        tree = os.path.join(folder, "source")
        os.mkdir(tree)
        for part in PARTS:
            path = os.path.join(SOURCE, part)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(tree, part),
                                ignore=shutil.ignore_patterns("__pycache__", "*.egg-info"))
            else:
                shutil.copy(path, tree)
        environment = os.path.join(folder, "env")
        venv = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                               environment], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        self.assertEqual(venv.returncode, 0,
                         "python3 -m venv failed (Debian: python3-venv):\n" + venv.stdout)
        python = os.path.join(environment, "bin", "python")
        clean = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation",
                                  "--no-index", "--no-deps", "."], cwd=tree, env=clean,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(install.returncode, 0, install.stdout)
        image = os.path.join(folder, "image.exe")
        with open(image, "wb") as f:
            f.write(images.build_image({"sections": [[".text", "200", "1000", "200", "400"]]}))
        script = ("import os, sys, ostrelmarrick as om; d = os.path.dirname(om.__file__); "
                  "print(d.startswith(sys.prefix), om.__version__, "
                  "hex(om.rva_to_offset(sys.argv[1], 0x1010).address), "
                  "sorted(n for n in os.listdir(d) if n.endswith(('.pyi', '.typed'))))")
        done = subprocess.run([python, "-c", script, image], cwd=folder, env=clean,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.stdout, "True %s 0x410 ['_ostrelmarrick.pyi', 'py.typed']\n"
                         % os.environ["PROJECT_VERSION"])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pip_install_test.py SOURCE")
    SOURCE = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
