#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The tests that run programs under an emulator, on a machine without it
(here: no qemu-i386 or qemu-aarch64 where they should be): the Windows tests'
"prepare", e2e run and "check", and the ARM64 e2e run, each print one line on
what to run and end with the status that says so, and leave
nothing behind; so do the browser page's tests without Chromium and its
driver, without Firefox and npm's packages, and without WebKit's driver;
and the tests of the man pages (the documents' and the packaging's) without
mandoc, hostile.native without strace. No program runs, so the programs named need not exist.

    without_runtime_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness.runtime import missing_problems

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIN32 = os.path.join(TESTS, "win32")
SKIPPED = 77


class WithoutRuntimeTest(unittest.TestCase):
    def test_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            runtime = os.path.join(folder, "runtime")
            program = os.path.join(folder, "ostrel.exe")
            wine = os.path.join(folder, "wine")
            work = os.path.join(folder, "e2e")
            qemu = os.path.join(runtime, "qemu-i386")
            qemu_arm64 = os.path.join(runtime, "qemu-aarch64")
            chromium = os.path.join(folder, "chromium")
            chromedriver = os.path.join(folder, "chromedriver")
            firefox = os.path.join(folder, "firefox-esr")
            webkit_driver = os.path.join(folder, "WebKitWebDriver")
            # name: (command, the words of its line: what it lacks, what to run)
            install = os.path.join(TESTS, "runtime", "install_runtime.sh") + " " + runtime
            runs = {
                "win32 prepare": ([os.path.join(WIN32, "wine32.py"), "prepare", wine, qemu, program],
                                  (qemu, install)),
                "win32 e2e": ([os.path.join(WIN32, "run_win32.py"), "e2e", "--ostrel", program,
                               "--marrick", program, "--qemu", qemu, "--wine", wine, "--work", work],
                              (qemu, install)),
                "win32 check": ([os.path.join(WIN32, "wine32.py"), "check", qemu], (qemu, install)),
                "arm64 e2e": ([os.path.join(TESTS, "e2e", "run_native.py"), "e2e",
                               "--ostrel", os.path.join(folder, "ostrel"),
                               "--marrick", os.path.join(folder, "marrick"),
                               "--emulator", qemu_arm64, "--work", work],
                              (qemu_arm64, install)),
                "browser e2e": ([os.path.join(TESTS, "e2e", "run_browser.py"), "e2e",
                                 "--page", os.path.join(folder, "page.html"),
                                 "--man", os.path.join(folder, "ostrel.1"), "--work", work,
                                 "--chromium", chromium, "--chromedriver", chromedriver],
                                (chromium, chromedriver, "chromium-driver")),
                "browser e2e firefox": ([os.path.join(TESTS, "e2e", "run_browser.py"), "e2e",
                                         "--engine", "firefox",
                                         "--page", os.path.join(folder, "page.html"),
                                         "--man", os.path.join(folder, "ostrel.1"), "--work", work,
                                         "--firefox", firefox,
                                         "--node-modules", os.path.join(folder, "node_modules")],
                                        (firefox, "firefox-esr", "puppeteer-core")),
                "browser e2e webkit": ([os.path.join(TESTS, "e2e", "run_browser.py"), "e2e",
                                        "--engine", "webkit",
                                        "--page", os.path.join(folder, "page.html"),
                                        "--man", os.path.join(folder, "ostrel.1"), "--work", work,
                                        "--webkit-driver", webkit_driver],
                                       (webkit_driver, "webkit2gtk-driver")),
            }
            # The tests of the documents without mandoc (and GNU parallel),
            # hostile.native without strace: no folder of PATH holds them.
            docs = os.path.join(TESTS, "docs", "check_docs.py")
            page = os.path.join(folder, "ostrel.1")
            packaging = os.path.join(TESTS, "packaging")
            tools = {
                "packaging man_text": ([os.path.join(packaging, "man_text.sh"), folder, folder],
                                       ("packaging.man_text", "mandoc")),
                "packaging install": ([os.path.join(packaging, "installed.sh"), folder, folder,
                                       sys.executable], ("packaging.install", "mandoc")),
                "docs escapes": ([docs, "escapes", page, os.path.join(folder, "ostrel"), work],
                                 ("docs.escapes", "mandoc")),
                "docs examples": ([docs, "examples", page, folder, work],
                                  ("docs.examples", "mandoc", "parallel")),
                "hostile native": ([os.path.join(TESTS, "e2e", "run_native.py"), "hostile",
                                    "--ostrel", os.path.join(folder, "ostrel"),
                                    "--marrick", os.path.join(folder, "marrick"), "--work", work],
                                   ("hostile.native", "strace")),
            }
            empty = os.path.join(folder, "empty")
            os.mkdir(empty)
            env = dict(os.environ, RUNTIME_MISSING=str(SKIPPED))
            for name, (command, words) in list(runs.items()) + list(tools.items()):
                interpreter = shutil.which("bash") if command[0].endswith(".sh") else sys.executable
                done = subprocess.run([interpreter] + command, capture_output=True, text=True,
                                      env=dict(env, PATH=empty) if name in tools else env,
                                      timeout=60)
                problems = missing_problems(done, SKIPPED, words + ("scripts/test",),
                                            [path for path in (wine, work) if os.path.exists(path)])
                with self.subTest(name):
                    self.assertFalse(problems, "; ".join(problems))


if __name__ == "__main__":
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    unittest.main()
