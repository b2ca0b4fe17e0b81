#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Windows tests as a user that is neither root nor allowed sudo (here:
nobody, and no sudo on PATH), on a machine that has their runtime (stand-ins
for Wine and qemu-i386, which never run): "prepare", which would register
qemu-i386 machine-wide, and the e2e run, which finds no prefix, each print
one line on what they need and why and end with the status that says so,
and leave nothing behind. As root, it runs them as nobody.

    without_root_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness.runtime import missing_problems

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIPPED = 77
NOBODY = 65534
# Runs the main() of a script of tests/win32 with the runtime's paths pointing
# at stand-ins: RUN MODULE WINE-STAND-IN ARGUMENTS...
RUN = """import importlib, sys
import wine32
wine32.WINE = wine32.WINE64 = wine32.WINESERVER = sys.argv[2]
module = importlib.import_module(sys.argv[1])
sys.argv = [module.__file__] + sys.argv[3:]
sys.exit(module.main())
"""


class WithoutRootTest(unittest.TestCase):
    def test_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            # Copies of the scripts and stand-ins that nobody can read and run.
            os.chmod(folder, 0o755)
            code = os.path.join(folder, "code")
            shutil.copytree(os.path.join(TESTS, "harness"), os.path.join(code, "harness"))
            # The harness reads the logic's table of statuses, from beside
            # the folder of the tests as in the tree.
            os.mkdir(os.path.join(folder, "translator"))
            shutil.copy(os.path.join(os.path.dirname(TESTS), "translator", "statuses.h"),
                        os.path.join(folder, "translator"))
            for name in ("wine32.py", "run_win32.py"):
                shutil.copy(os.path.join(TESTS, "win32", name), code)
            stand_in = os.path.join(folder, "stand-in")
            with open(stand_in, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(stand_in, 0o755)
            no_sudo = os.path.join(folder, "bin")  # PATH: a folder with no sudo in it
            os.mkdir(no_sudo)
            scratch = os.path.join(folder, "scratch")  # writable for nobody
            os.mkdir(scratch)
            os.chmod(scratch, 0o1777)
            wine = os.path.join(scratch, "wine")
            work = os.path.join(scratch, "e2e")
            program = os.path.join(folder, "ostrel.exe")
            runs = {
                "win32 prepare": ["wine32", "prepare", wine, stand_in, program],
                "win32 e2e": ["run_win32", "e2e", "--ostrel", program, "--marrick", program,
                              "--qemu", stand_in, "--wine", wine, "--work", work],
            }
            prefix = []
            if os.geteuid() == 0:
                prefix = [shutil.which("setpriv"), "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                          "--clear-groups", "--"]
            env = {"PATH": no_sudo, "PYTHONPATH": code, "RUNTIME_MISSING": str(SKIPPED),
                   "HOME": scratch}
            for name, (module, *args) in runs.items():
                done = subprocess.run(prefix + [sys.executable, "-c", RUN, module, stand_in] + args,
                                      env=env, cwd=scratch, capture_output=True, text=True,
                                      timeout=60)
                # What it needs and why.
                problems = missing_problems(done, SKIPPED, ("binfmt_misc", "root", "sudo"),
                                            os.listdir(scratch))
                with self.subTest(name):
                    self.assertFalse(problems, "; ".join(problems))


if __name__ == "__main__":
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    unittest.main()
