#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Python module linked with the shared library, as a packager builds it
(OSTRELMARRICK_LIBRARY=shared, setup.py): the build's library installed into
a temporary prefix (the components "library" and "development"), the module
built against it through pkg-config, needing libostrelmarrick.so.0 and
holding none of the library's functions itself, and the module's own tests
(module_test.py) passing with it.

    shared_library_test.py CMAKE BUILD SOURCE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = BUILD = SOURCE = None


class SharedLibraryTest(unittest.TestCase):
    def run_ok(self, command, **options):
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, **options)
        self.assertEqual(done.returncode, 0, "%s:\n%s" % (" ".join(command), done.stdout))
        return done.stdout

    def test_module_on_the_shared_library(self):
        if not shutil.which("pkg-config") or not shutil.which("readelf"):
            self.fail("pkg-config or readelf is missing (Debian: pkg-config binutils)")
        folder = tempfile.mkdtemp(prefix="om-shared-")
        self.addCleanup(shutil.rmtree, folder)
        prefix = os.path.join(folder, "prefix")
        for component in ("library", "development"):
            self.run_ok([CMAKE, "--install", BUILD, "--component", component,
                         "--prefix", prefix])
        libraries = [os.path.dirname(os.path.join(top, name))
                     for top, _, names in os.walk(prefix) for name in names
                     if name == "ostrelmarrick.pc"]
        self.assertEqual(len(libraries), 1, "no one ostrelmarrick.pc in %s" % prefix)
        library_dir = os.path.dirname(libraries[0])
        work = os.path.join(folder, "work")
        built = os.path.join(folder, "lib")
        environment = dict(os.environ, OSTRELMARRICK_LIBRARY="shared",
                           PKG_CONFIG_PATH=libraries[0])
        self.run_ok([sys.executable, "setup.py", "-q", "egg_info", "--egg-base", work, "build",
                     "--build-base", work, "--build-lib", built], cwd=SOURCE, env=environment)
        module = [os.path.join(built, "ostrelmarrick", name)
                  for name in os.listdir(os.path.join(built, "ostrelmarrick"))
                  if name.startswith("_ostrelmarrick.") and name.endswith(".so")]
        self.assertEqual(len(module), 1)
        dynamic = self.run_ok(["readelf", "--dynamic", "--dyn-syms", "--wide", module[0]])
        self.assertIn("[libostrelmarrick.so.0]", dynamic)
        defined = [line.split()[-1] for line in dynamic.splitlines()
                   if " om_" in line and " UND " not in line]
        self.assertEqual(defined, [], "the module holds the library's functions itself")
        tests = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        self.run_ok([sys.executable, os.path.join(tests, "python", "module_test.py")],
                    env=dict(os.environ, LD_LIBRARY_PATH=library_dir,
                             PYTHONPATH=os.pathsep.join([built, tests])))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: shared_library_test.py CMAKE BUILD SOURCE")
    CMAKE, BUILD, SOURCE = sys.argv[1:]
    unittest.main(argv=sys.argv[:1])
