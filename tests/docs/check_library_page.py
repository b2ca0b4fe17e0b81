#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The library's man page, ostrelmarrick(3), against the library.

    check_library_page.py PAGE HEADER_FOLDER LIBRARY OSTREL WORK

- NAME and SYNOPSIS name every function that the public header gives, and no
  other;
- RETURN VALUE names every status of the logic's table, with its number;
- the program of EXAMPLES, compiled against the header and the static
  library, prints on an image what ostrel prints: its lookup line, or its
  message for an address that no section holds, and the sections in the
  order and with the file offsets of ostrel's listing;
- mandoc reads the page without a warning.
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

from harness import images, statuses
from harness.check import BANNER_LINES

IMAGE = {"sections": [[".text", "200", "1000", "200", "400"], [".data", "80", "2000", "200", "600"],
                      [".bss", "100", "3000", "0", "0"]]}


def section(text, title):
    """The roff source of one section of the page (.SH title) up to the next."""
    found = re.search(r"^\.SH %s\n(.*?)(?=^\.SH |\Z)" % re.escape(title), text, re.M | re.S)
    return found.group(1) if found else ""


def example_program(text):
    """The C program of EXAMPLES: its .nf block that holds main, as C."""
    for block in re.findall(r"^\.nf\n(.*?)^\.fi$", section(text, "EXAMPLES"), re.M | re.S):
        if "main(" in block:
            return block.replace("\\-", "-").replace("\\e", "\\")
    return None


class LibraryPage(unittest.TestCase):
    page = header_folder = library = ostrel = work = None

    @classmethod
    def setUpClass(cls):
        with open(cls.page, encoding="utf-8") as f:
            cls.text = f.read()

    def test_functions(self):
        with open(os.path.join(self.header_folder, "ostrelmarrick.h"), encoding="utf-8") as f:
            given = set(re.findall(r"^OM_API [^(]*?\b(om_\w+)\(", f.read(), re.M))
        self.assertTrue(given, "the header gives no function")
        named = set(re.findall(r"\bom_\w+", section(self.text, "NAME")))
        synopsis = set(re.findall(r"\b(om_\w+)\(", section(self.text, "SYNOPSIS")))
        synopsis -= {"om_read_function", "om_section_function"}
        self.assertEqual(named, given, "NAME")
        self.assertEqual(synopsis, given, "SYNOPSIS")

    def test_statuses(self):
        returned = section(self.text, "RETURN VALUE")
        for status in statuses.LOGIC:
            self.assertIn('.BR om_%s " (%d)"' % (status.name.lower(), status.number), returned)

    def test_example(self):
        source = example_program(self.text)
        self.assertIsNotNone(source, "EXAMPLES holds no program")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        program = os.path.join(self.work, "example")
        with open(program + ".c", "w", encoding="utf-8") as f:
            f.write(source)
        subprocess.run(["cc", "-Wall", "-Werror", "-I", self.header_folder, program + ".c",
                        self.library, "-o", program], check=True)
        image = os.path.join(self.work, "sample.dll")
        images.write_image(image, IMAGE)
        listing = self.tool([image])[1]
        for rva in ("1010", "2FFF"):
            status, lines = self.tool([image, rva])
            done = subprocess.run([program, image, rva], stdout=subprocess.PIPE, check=False)
            printed = done.stdout.decode().splitlines()
            self.assertEqual(printed[0], lines[0], rva)
            rows = [line.split() for line in printed[1:]]
            self.assertEqual([(int(r[0]), r[1], r[2]) for r in rows],
                             [(i, l.split()[-1], l.split("-")[0].split()[0])
                              for i, l in enumerate(listing)], rva)
            self.assertEqual(done.returncode, 0)

    def tool(self, args):
        done = subprocess.run([self.ostrel] + args, stdout=subprocess.PIPE, check=False)
        return done.returncode, done.stdout.decode().splitlines()[BANNER_LINES:]

    def test_mandoc(self):
        done = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", self.page],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    (LibraryPage.page, LibraryPage.header_folder, LibraryPage.library, LibraryPage.ostrel,
     LibraryPage.work) = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1])
