#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs the case table (tests/harness/cases.json) through a driver of the
library, in each form the image can take, and compares every answer with the
tools' own: the lines after the banner and the status of every case that the
native tools run plainly, of both parts.

    table_check.py --form FORM... --work DIR -- DRIVER...

A driver is a command that takes "ostrel|marrick FORM [IMAGE [ADDRESS]]",
prints what that tool prints after its banner, from the library's values
alone, and exits with the library's status: om_driver (the C API) or the
Python module's driver. The forms are the driver's: path, memory and read
for the C API; path, bytes and file for the module.
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from harness import images, table  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--form", action="append", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("driver", nargs="+")
    options = parser.parse_args()
    cases = table.load()
    runs = [case for part in ("e2e", "hostile")
            for case, way in table.select(cases, part, "native") if way == "plain"]
    folder = os.path.abspath(options.work)
    shutil.rmtree(folder, ignore_errors=True)
    problems = images.write_fixtures(cases, folder, "native", runs)
    # The cases name the folder of their images, where they do, as the
    # program names it: its path here.
    for form in options.form:
        for case in runs:
            args = table.arguments(case, folder)
            command = options.driver + [case["tool"], form] + args[:2]
            try:
                done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=120)
            except subprocess.TimeoutExpired:
                problems.append("%s (%s): no answer in 120 s" % (case["id"], form))
                continue
            expected = table.expected_lines(case, folder)
            if done.returncode != case["status"]:
                problems.append("%s (%s): status %d, expected %d; stderr: %s" % (
                    case["id"], form, done.returncode, case["status"],
                    done.stderr.decode("utf-8", "replace").strip()))
            elif expected is not None and done.stdout != b"".join(l + b"\n" for l in expected):
                problems.append("%s (%s): printed %r, expected %r" % (
                    case["id"], form, done.stdout[:400], b"\n".join(expected)[:400]))
    images.remove_sparse(cases, folder)
    for problem in problems:
        print("FAIL", problem)
    print("%d cases in %d forms through %s: %d problems" % (
        len(runs), len(options.form), os.path.basename(options.driver[-1]), len(problems)))
    return 1 if problems or not runs else 0


if __name__ == "__main__":
    sys.exit(main())
