# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The README's examples are what the tools print.

Every line of a fenced block of README.md that begins with "$ ostrel " or
"$ marrick " is run, with the native tool, in the folder that holds the
examples' image (the Windows build's ostrel.exe); the lines after it, up to
the next command or the block's end, are what it must print. A line "..."
stands for the banner; a whole banner is compared but for the build's date
and time.

    readme_examples.py README.md TOOLS-FOLDER IMAGE-FOLDER
    readme_examples.py --renew README.md TOOLS-FOLDER IMAGE-FOLDER
        writes what the tools print into README.md after each banner

The check is one unittest test, each example a subtest.
"""
import os
import re
import subprocess
import sys
import unittest

TOOLS = ("ostrel", "marrick")
# The banner; its third line's date and time are the build's.
BANNER = [r"(Ostrel|Marrick) v\d+\.\d+", r"By Pellam\.",
          r"Linux Build Date:[A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d GMT\+01:00", r""]


def examples(lines):
    """[index of the command's line, tool, arguments, expected lines] of each
    example, in order. Other commands are not examples."""
    found = []
    current = None
    in_block = False
    for index, line in enumerate(lines):
        if line.startswith("```"):
            in_block = not in_block
            current = None
        elif in_block and line.startswith("$ "):
            words = line[2:].split()
            current = [index, words[0], words[1:], []] if words[0] in TOOLS else None
            if current:
                found.append(current)
        elif current:
            current[3].append(line)
    return found


def banner_length(expected):
    """How many lines of the output the expected lines' banner covers."""
    return 1 if expected[:1] == ["..."] else len(BANNER)


def is_banner(lines):
    return len(lines) >= len(BANNER) and all(
        re.fullmatch(pattern, line) for pattern, line in zip(BANNER, lines))


RENEW = ("After a change of the programs, renew the examples with\n"
         "  python3 tests/packaging/readme_examples.py --renew README.md build/targets build/win32")


def run_example(tools, images, tool, args, expected):
    """(the lines the tool printed, whether they match expected)."""
    run = subprocess.run([os.path.join(os.path.abspath(tools), tool)] + args, cwd=images,
                         stdout=subprocess.PIPE, check=False)
    text = run.stdout.decode("utf-8")
    whole = text.endswith("\n")  # the last line ends too
    printed = text.split("\n")[:-1] if whole else text.split("\n")
    skip = banner_length(expected)
    head_ok = (whole and is_banner(printed) and
               (skip == 1 or (is_banner(expected) and expected[:2] == printed[:2])))
    return printed, head_ok and expected[skip:] == printed[len(BANNER):]


def has_image(images, args):
    return bool(args) and os.path.isfile(os.path.join(images, args[0]))


def read_examples(readme):
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    return lines, examples(lines)


class ReadmeExamples(unittest.TestCase):
    paths = None  # README.md, the tools' folder, the image's folder

    def test_examples(self):
        readme, tools, images = self.paths
        _, found = read_examples(readme)
        self.assertTrue(found, "README shows no example")
        for index, tool, args, expected in found:
            with self.subTest("README line %d, $ %s %s" % (index + 1, tool, " ".join(args))):
                self.assertTrue(has_image(images, args),
                                "no image %s in %s" % (" ".join(args[:1]), images))
                printed, good = run_example(tools, images, tool, args, expected)
                self.assertTrue(good, "README shows\n%s\nbut the tool printed\n%s\n%s" % (
                    "\n".join("  " + line for line in expected),
                    "\n".join("  " + line for line in printed), RENEW))


def renew(readme, tools, images):
    lines, found = read_examples(readme)
    if not found:
        raise SystemExit("README shows no example")
    # From the last example back, so that renewing keeps the indices valid.
    for index, tool, args, expected in reversed(found):
        if not has_image(images, args):
            raise SystemExit("README line %d: no image %s in %s"
                             % (index + 1, " ".join(args[:1]), images))
        printed, _ = run_example(tools, images, tool, args, expected)
        start = index + 1 + banner_length(expected)
        lines[start:start + len(expected) - banner_length(expected)] = printed[len(BANNER):]
    with open(readme, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("renewed %d examples in %s" % (len(found), readme))


if __name__ == "__main__":
    if sys.argv[1:2] == ["--renew"] and len(sys.argv) == 5:
        renew(*sys.argv[2:])
    elif len(sys.argv) == 4:
        ReadmeExamples.paths = sys.argv[1:]
        unittest.main(argv=sys.argv[:1])
    else:
        sys.exit(__doc__)
