#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""tests/add_case.py on a copy of the tests' folder (the table, the harness
and the native runner, with the logic's statuses) in a temporary folder, with the native tools given:
the case and its image land as the table's last lines, in the table's own
form (nothing else of the file changes), and the command runs the part that
holds the new case, says so and ends with 0.

    add_case_test.py <folder of the native ostrel and marrick>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TESTS = os.path.dirname(os.path.abspath(__file__))
TOOLS = None


def one_line(item):
    return json.dumps(item, separators=(", ", ": "))


def added(text, closing, line):
    """The text as it is with line written as the last entry before closing."""
    at = text.index(closing)
    return text[:at] + ",\n" + line + text[at:]


class AddCaseTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="add-case-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.tests = os.path.join(self.folder, "tests")
        ignore = shutil.ignore_patterns("__pycache__")
        for part in ("harness", "e2e"):
            shutil.copytree(os.path.join(TESTS, part), os.path.join(self.tests, part),
                            ignore=ignore)
        shutil.copy(os.path.join(TESTS, "add_case.py"), self.tests)
        # The statuses the harness reads, from the logic's table.
        os.makedirs(os.path.join(self.folder, "translator"))
        shutil.copy(os.path.join(os.path.dirname(TESTS), "translator", "statuses.h"),
                    os.path.join(self.folder, "translator"))
        self.table = os.path.join(self.tests, "harness", "cases.json")
        with open(self.table, encoding="utf-8") as f:
            self.before = f.read()

    def add(self, *args):
        done = subprocess.run([sys.executable, os.path.join(self.tests, "add_case.py")]
                              + list(args) + ["--tools", TOOLS],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=600)
        with open(self.table, encoding="utf-8") as f:
            return done, f.read()

    def check_ran(self, done, case_id):
        self.assertEqual(done.returncode, 0, done.stdout)
        runs = [line for line in done.stdout.splitlines() if case_id in line.split()]
        self.assertTrue(runs, "no run of %s is reported:\n%s" % (case_id, done.stdout))
        self.assertTrue(all(line.endswith(" ok") for line in runs), done.stdout)
        self.assertTrue(done.stdout.rstrip().endswith("OK"), done.stdout)

    def test_case_of_the_e2e_part(self):
        done, after = self.add("probe-lookup", "marrick", "basic.exe", "410")
        case = {"id": "probe-lookup", "tool": "marrick", "args": ["basic.exe", "410"],
                "status": 0, "stdout": ["1010 in .text"]}
        self.assertEqual(after, added(self.before, "\n  ]\n}", "    " + one_line(case)))
        self.check_ran(done, "probe-lookup")

    def test_image_and_case_of_the_hostile_part(self):
        layout = {"sections": [[".probe", "100", "1000", "200", "400"]]}
        done, after = self.add("probe-hostile", "ostrel", "probe.exe", "--image", "probe.exe",
                               one_line(layout), "--part", "hostile", "--why", "a probe")
        case = {"id": "probe-hostile", "why": "a probe", "part": "hostile", "tool": "ostrel",
                "args": ["probe.exe"], "status": 0, "stdout": ["400-5FF Size:200 .probe"]}
        want = added(self.before, '\n  },\n  "folders"', '    "probe.exe": ' + one_line(layout))
        want = added(want, "\n  ]\n}", "    " + one_line(case))
        self.assertEqual(after, want)
        self.check_ran(done, "probe-hostile")

    def test_case_already_there(self):
        done, after = self.add("lookup-marrick", "marrick", "basic.exe", "410")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("has a case lookup-marrick already", done.stdout)
        self.assertEqual(after, self.before)


if __name__ == "__main__":
    TOOLS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
