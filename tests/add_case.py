#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Adds a case to the case table (harness/cases.json) from a run of the
native tools, and shows it run by the native tests.

    tests/add_case.py ID TOOL [ARG...] [--image NAME LAYOUT] [--part hostile]
                      [--why TEXT] [--tools DIR]

The tool runs with the arguments in a folder of the table's images (and the
new image, if --image gives one: its name and its fields as JSON, as in the
table's "images", such as '{"sections": [[".text", "200", "1000", "200",
"400"]]}'). What it prints after the banner, and its exit status, become the
case's expectation: the command shows them, and it is for you to read them
and say whether they are right before you commit. The case is written as the
table's last line, to run plainly on every build; give it "only", "except"
or "also" in the table by hand where it needs them (harness/table.py). Then
the native tests of its part run the whole table, the new case among it, in
every native way, on the same tools; the command fails where they report no
run of the new case.

The tools are those of build-native/targets (the preset "native") or of
build/targets, or of the folder --tools names.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TESTS)
from harness import check, images, table  # noqa: E402

TABLE = os.path.join(TESTS, "harness", "cases.json")
ROOT = os.path.dirname(TESTS)


def native_tools(folder):
    """The folder of the native tools: the one given, or the first built."""
    for candidate in [folder] if folder else [os.path.join(ROOT, "build-native", "targets"),
                                              os.path.join(ROOT, "build", "targets")]:
        if all(os.access(os.path.join(candidate, tool), os.X_OK) for tool in ("ostrel", "marrick")):
            return os.path.abspath(candidate)
    raise SystemExit("no native ostrel and marrick in %s: build them first "
                     "(cmake --preset native && cmake --build --preset native), or name their "
                     "folder with --tools" % (folder or "build-native/targets or build/targets"))


def project_version(tools):
    """The version the tools' banners show, as their build's CMake gave it."""
    cache = os.path.join(os.path.dirname(tools), "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache, encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_PROJECT_VERSION:"):
                    return line.split("=", 1)[1].strip()
    if "PROJECT_VERSION" in os.environ:
        return os.environ["PROJECT_VERSION"]
    raise SystemExit("no CMakeCache.txt beside %s says the version: set PROJECT_VERSION" % tools)


def one_line(item):
    """JSON on one line, as the table writes its entries."""
    return json.dumps(item, separators=(", ", ": "))


def insert(text, closing, line):
    """text with line added as the last entry of the block that closing ends
    (the first such line after the block's opening)."""
    at = text.index(closing)
    before = text[:at].rstrip("\n")
    return before + ",\n" + line + text[at:]


def with_additions(text, case, image):
    """The table's text with the image (a name and its fields) and the case added."""
    if image:
        name, layout = image
        text = insert(text, '\n  },\n  "folders"', "    %s: %s" % (json.dumps(name), one_line(layout)))
    return insert(text, "\n  ]\n}", "    " + one_line(case))


def lines_of(output):
    """The lines after the banner, as the table gives bytes: one character each."""
    text = output.decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines[check.BANNER_LINES:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("id")
    parser.add_argument("tool", choices=["ostrel", "marrick"])
    parser.add_argument("args", nargs="*", help="the arguments; the first names the image")
    parser.add_argument("--image", nargs=2, metavar=("NAME", "LAYOUT"),
                        help="a new image for the table: its name and its fields as JSON")
    parser.add_argument("--part", choices=["e2e", "hostile"], default="e2e")
    parser.add_argument("--why", help="what the case shows, where its expectation needs a word")
    parser.add_argument("--tools", help="the folder of the native ostrel and marrick")
    options = parser.parse_args()
    tools = native_tools(options.tools)

    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    known = json.loads(text)
    if any(case["id"] == options.id for case in known["cases"]):
        raise SystemExit("the table has a case %s already" % options.id)
    image = None
    if options.image:
        name, layout = options.image
        if name in known["images"]:
            raise SystemExit("the table has an image %s already" % name)
        try:
            image = (name, json.loads(layout))
        except json.JSONDecodeError as error:
            raise SystemExit("the image's fields are no JSON: %s" % error)

    case = {"id": options.id}
    if options.why:
        case["why"] = options.why
    if options.part != "e2e":
        case["part"] = options.part
    case.update({"tool": options.tool, "args": options.args})

    with tempfile.TemporaryDirectory() as work:
        # The table with the image, read and checked as the tests read it.
        draft = os.path.join(work, "cases.json")
        with open(draft, "w", encoding="utf-8") as f:
            f.write(with_additions(text, dict(case, status=0), image))
        loaded = table.load(draft)
        new = next(c for c in loaded["cases"] if c["id"] == options.id)
        folder = os.path.join(work, "images")
        problems = images.write_fixtures(loaded, folder, "native", [new])
        if problems:
            raise SystemExit("the images cannot be written: %s" % "; ".join(problems))
        command = [os.path.join(tools, options.tool)] + table.arguments(new, folder + os.sep)
        done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        images.remove_sparse(loaded, folder)

    case["status"] = done.returncode
    case["stdout"] = lines_of(done.stdout)
    print("$ %s %s" % (options.tool, " ".join(options.args)))
    for line in case["stdout"]:
        print("  " + line)
    print("exit status %d" % done.returncode)
    print("This is now the case's expectation; read it, and change the table's line if the tool "
          "is wrong.")
    with open(TABLE, "w", encoding="utf-8") as f:
        f.write(with_additions(text, case, image))
    print("Added to %s:\n    %s" % (os.path.relpath(TABLE), one_line(case)))

    # The whole part, the new case among it, in every native way.
    print("Running the native tests of the part %s ..." % options.part)
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([sys.executable, os.path.join(TESTS, "e2e", "run_native.py"),
                              options.part, "--ostrel", os.path.join(tools, "ostrel"),
                              "--marrick", os.path.join(tools, "marrick"), "--work", work],
                             env=dict(os.environ, PYTHONPATH=TESTS,
                                      PROJECT_VERSION=project_version(tools)),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # The new case's runs and the summary; everything where a run failed.
    lines = run.stdout.splitlines()
    ran = [line for line in lines if options.id in line.split()]
    if run.returncode == 0:
        lines = ran + [line for line in lines if line.startswith("Ran ")] + lines[-1:]
    print("\n".join(lines))
    if not ran:
        print("FAIL: the tests of the part %s ran no run of %s" % (options.part, options.id))
        return 1
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
