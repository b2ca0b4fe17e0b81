#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""What configure advises installing names packages that the release it names
really has. Configure runs twice in a folder of its own, without the tests:
with musl hidden (CMAKE_DISABLE_FIND_PACKAGE_Musl), so that every other
Linux machine lacks its C library, and with musl and the cross compilers
hidden. Of every line that says what is left out or how the tools are linked,
each package after "Debian:" (or "Debian on x86:") must be one that this
machine's apt knows (a Debian 12 with dpkg's architecture of each machine
that scripts/lib.sh adds); a machine whose musl only Debian 13 has (its row
of targets/linux_architectures.txt says @trixie) must be sent there instead,
to Debian 13's musl-dev for it, which Debian 12 lacks and scripts/build
fetches, and every other machine to Debian 12's.

    advice_test.py SOURCE_DIR

One unittest test; each package a subtest.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1)
HIDDEN = {"musl hidden": ["-DCMAKE_DISABLE_FIND_PACKAGE_Musl=ON"],
          "musl and cross compilers hidden": ["-DCMAKE_DISABLE_FIND_PACKAGE_Musl=ON",
                                              "-DCMAKE_DISABLE_FIND_PACKAGE_CrossCompiler=ON"]}
ADVICE = re.compile(r"Debian(?: on x86)?( 13)?: ([^;)]+)")


def configure_lines(options):
    """The lines of a configure run that advise."""
    with tempfile.TemporaryDirectory() as build:
        run = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DBUILD_TESTING=OFF",
                              *options], capture_output=True, text=True, check=True)
    return [line for line in run.stdout.splitlines()
            if line.startswith(("-- Left out: ", "-- Native tools: ", "-- Tools for "))]


def apt_candidates(packages):
    """Those of the packages that this machine's apt can install (one call of
    apt-cache, which takes seconds on a machine of many architectures)."""
    run = subprocess.run(["apt-cache", "policy", *packages], capture_output=True, text=True,
                         env=dict(os.environ, LC_ALL="C"))  # its words in English
    known, name = set(), None
    for line in run.stdout.splitlines():
        if not line.startswith(" "):
            name = line.rstrip(":")
        elif line.strip().startswith("Candidate:") and line.split()[1] != "(none)":
            known.add(name)
    return known


def debian13_machines():
    """Debian's names of the machines whose musl only Debian 13 has."""
    with open(os.path.join(SOURCE, "targets", "linux_architectures.txt")) as table:
        rows = [line.split() for line in table if line.strip() and not line.startswith("#")]
    return {row[1] for row in rows if row[3].endswith("@trixie")}


class Advice(unittest.TestCase):
    def test_packages_exist(self):
        trixie = debian13_machines()
        self.assertTrue(trixie, "no row of the machines' table takes Debian 13's musl")
        advised = []  # (how, line, package, from Debian 13)
        for how, options in HIDDEN.items():
            for line in configure_lines(options):
                for release, packages in ADVICE.findall(line):
                    # Debian 13's one package, or a list of Debian's.
                    packages = re.split(r",\s*", packages.strip())
                    for package in packages[:1] if release else packages:
                        advised.append((how, line, package, bool(release)))
        known = apt_candidates(sorted({package for _, _, package, _ in advised} | {"musl-dev"}))
        if "musl-dev" not in known:
            self.fail("apt knows no musl-dev here: run apt-get update (scripts/test does)")
        seen_trixie = set()
        for how, line, package, debian13 in advised:
            machine = package.partition(":")[2]
            with self.subTest(how=how, line=line, package=package):
                if debian13:
                    seen_trixie.add(machine)
                    self.assertIn(machine, trixie, "only Debian 13 has this musl?")
                    self.assertNotIn(package, known, "Debian 12 has it: advise Debian's")
                else:
                    self.assertNotIn(machine, trixie, "Debian 12 lacks it: advise Debian 13's")
                    self.assertIn(package, known, "apt knows no such package")
        self.assertEqual(seen_trixie, trixie, "a machine of Debian 13's musl is never advised")


if __name__ == "__main__":
    unittest.main()
