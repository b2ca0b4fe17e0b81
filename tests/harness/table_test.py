#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The case table's reader (harness/table.py) on the table itself and on small
tables that show each rule: where a case runs (every build unless it says
only, except or also, and never restating every build), the statuses a case
may end with, and the named values.

    table_test.py [unittest options]
"""
import json
import os
import tempfile
import unittest

from harness import table


def small_table(cases, images=None, values=None):
    """A table of these cases; basic.exe is its one image unless images says."""
    return {"values": values or {}, "images": images or {"basic.exe": {"sections": []}},
            "folders": [], "cases": cases}


def case(**fields):
    return dict({"id": "c", "tool": "ostrel", "args": ["basic.exe"], "status": 0,
                 "stdout": []}, **fields)


def load(data, folder):
    path = os.path.join(folder, "cases.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f)
    return table.load(path)


def runs(loaded):
    """(platform, case id, way) of every run of the "e2e" part."""
    return [(platform, c["id"], way) for platform in table.PLATFORMS
            for c, way in table.select(loaded, "e2e", platform)]


# name: (table, the words of the error that rejects it)
REJECTED = {
    "every build in only": (small_table([case(only=["win32", "browser", "native", "dos"])]),
                            "restates every build"),
    "every build and more in only": (
        small_table([case(only=["native", "dos", "win32", "browser", "native-stream"])]),
        "restates every build"),
    "a platform in also": (small_table([case(also=["native-stream", "dos"])]), "restates dos"),
    "every build in except": (
        small_table([case(**{"except": ["native", "dos", "win32", "browser"]})]), "say only"),
    "a way in except": (small_table([case(**{"except": ["native-stream"]})]),
                        "takes out platforms"),
    "only with also": (small_table([case(only=["win32"], also=["native-stream"])]),
                       "with no except or also"),
    "an empty also": (small_table([case(also=[])]), "is a list of labels"),
    "a label twice": (small_table([case(also=["native-stream", "native-stream"])]),
                      "names a label twice"),
    "no platform": (small_table([case(only=["linux-stream"])]), "names no platform"),
    "an image on every build": (
        small_table([case()], {"basic.exe": {"sections": [],
                                             "only": ["native", "dos", "win32", "browser"]}}),
        "restates every build"),
    "an image with except": (
        small_table([case()], {"basic.exe": {"sections": [], "except": ["dos"]}}),
        "says only"),
    "an unknown value": (small_table([case(stdout=["%NOPE%"])]), "%NOPE%"),
    "a list inside text": (small_table([case(stdout=["a %LINES%"])], values={"LINES": ["x"]}),
                           "%LINES%"),
    "two cases of one name": (small_table([case(), case()]), "two cases are called c"),
    "a status no run gives": (small_table([case(status=12)]), "ends with status 12"),
    "the start-up's status": (small_table([case(status=255)]), "ends with status 255"),
}


class TableTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def test_rejected(self):
        for name, (data, words) in REJECTED.items():
            with self.subTest(name):
                with self.assertRaises(table.TableError) as rejected:
                    load(data, self.folder)
                self.assertIn(words, str(rejected.exception))

    def test_where_the_cases_run(self):
        where = small_table([
            case(id="every"),
            case(id="except", **{"except": ["dos"], "also": ["win32-stream", "dos-full-disk"]}),
            case(id="also", also=["native-terminal"]),
            case(id="only", only=["dos-console", "native"]),
            case(id="browser", only=["native-terminal", "browser"])])
        want = [("native", "every", "plain"), ("native", "except", "plain"),
                ("native", "also", "plain"), ("native", "also", "terminal"),
                ("native", "only", "plain"), ("native", "browser", "terminal"),
                ("dos", "every", "plain"), ("dos", "except", "full-disk"), ("dos", "also", "plain"),
                ("dos", "only", "console"),
                ("win32", "every", "plain"), ("win32", "except", "plain"),
                ("win32", "except", "stream"), ("win32", "also", "plain"),
                ("browser", "every", "plain"), ("browser", "except", "plain"),
                ("browser", "also", "plain"), ("browser", "browser", "plain")]
        self.assertEqual(runs(load(where, self.folder)), want)

    def test_named_values(self):
        values = {"DIR": "a\\b", "MESSAGE": "Done.", "LINES": ["one", "two"],
                  "SECTION": [".text", "200", "1000", "200", "400"]}
        named = small_table([case(args=["%FOLDER%\\%DIR%\\x.exe", "%NAME%"],
                                  stdout="%LINES%", absent="%MESSAGE% %VERSION%")],
                            {"%DIR%\\x.exe": {"sections": ["%SECTION%"]}}, values)
        loaded = load(named, self.folder)
        got = (loaded["cases"][0]["args"], loaded["cases"][0]["stdout"],
               loaded["cases"][0]["absent"], loaded["images"])
        want = (["%FOLDER%\\a\\b\\x.exe", "%NAME%"], ["one", "two"], "Done. %VERSION%",
                {"a/b/x.exe": {"sections": [[".text", "200", "1000", "200", "400"]]}})
        self.assertEqual(got, want)

    def test_the_table(self):
        loaded = table.load()
        for c in loaded["cases"]:
            with self.subTest(c["id"]):
                self.assertTrue(table.labels(c), "the case runs nowhere")

    def test_the_table_under_optimization(self):
        """The rules hold under python3 -O, which drops assert statements."""
        with open(os.path.join(self.folder, "cases.json"), "w", encoding="utf-8") as f:
            json.dump(small_table([case(), case()]), f)
        import subprocess
        import sys
        done = subprocess.run(
            [sys.executable, "-O", "-c", "import sys; from harness import table; "
             "table.load(sys.argv[1])", os.path.join(self.folder, "cases.json")],
            cwd=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
            capture_output=True, text=True)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("two cases are called c", done.stderr)


if __name__ == "__main__":
    unittest.main()
