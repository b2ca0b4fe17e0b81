#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Cross-checks the native ostrel and marrick against independent PE readers on
every real PE image the machine has: the MinGW runtime DLLs, Wine's PE DLLs and
programs where Wine is installed, and the project's own .exe and .dll files in
the build folder.

For each image, both tools list its sections, and each line must match the
section table as python3-pefile reads it; the section starts must also match
what objdump -h shows, with the image base taken off. Then both tools look up,
among the sections with a source length that is not zero and a source range
that does not wrap, the first byte of the first one and the byte one past its
end (most often the next section's first byte), the last byte of the last one
and the byte one past its end; each answer must be the one the whole table
gives, the first section in table order that holds the address winning. (The
edges of every section of some 1,500 images would be 150,000 runs, minutes
spent on the logic that the unit tests and the fuzzer cover already.)

Each image is read once by each reader: pefile reads the headers alone, and
objdump and the tools run on groups of images, one process for each group;
the groups are checked on as many processes as the machine has cores.

With --driver and --form in place of the tools, the same runs go to a driver
of the library (library/om_driver.c: "DRIVER ostrel|marrick FORM IMAGE
[ADDRESS]", the tool's output without its banner), once in each form.

Runs under Debian's own Python, which has pefile.
"""
import argparse
import concurrent.futures
import functools
import os
import re
import shlex
import subprocess
import sys
import unittest

import pefile

from harness.check import BANNER_LINES
from harness.realimages import Section, expected_lookup, find_images, listing_line

GROUP = 24  # images checked together


def objdump_sections(paths):
    """{path: [(VMA, file offset) of each section]} as objdump -h reads them,
    for the paths it reads, from one run over all of them."""
    done = subprocess.run(["objdump", "-h"] + paths, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    found = {}
    # Each file's part opens with "<path>:     file format <name>".
    parts = re.split(rb"^(.+):\s+file format \S+$", done.stdout, flags=re.M)
    for name, text in zip(parts[1::2], parts[2::2]):
        rows = re.findall(rb"^\s*\d+ \S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                          text, re.M)
        found[os.fsdecode(name)] = [(int(vma, 16), int(offset, 16)) for vma, offset in rows]
    return found


def run_all(runs, banner_lines=BANNER_LINES):
    """Runs each (tool, image, address or None), all from one shell (a tool
    is a program's path, or a command as a list of words), and
    returns (status, lines after the banner) of each run, and what they wrote
    to the standard error; None for the runs when their output does not come
    apart into one block per run. A NUL, which no output holds (a name ends at
    its first NUL), separates one run's output from the next."""
    script = "".join('%s %s%s; printf "\\0%%d\\0" $?\n' % (
        " ".join(shlex.quote(word) for word in ([tool] if isinstance(tool, str) else tool)),
        shlex.quote(path),
        "" if address is None else " %X" % address)
        for tool, path, address in runs)
    done = subprocess.run(["sh", "-c", script], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    parts = done.stdout.split(b"\0")
    results = []
    for output, status in zip(parts[0::2], parts[1::2]):
        lines = output.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        results.append((int(status), lines[banner_lines:]))
    if len(results) != len(runs) or parts[-1] != b"":
        results = None
    return results, done.stderr


def image_runs(sections, tools, path):
    """The runs on one image as (tool, image, address or None), and what each
    must give."""
    runs = []
    expected = []
    for tool, tool_path in tools.items():
        runs.append((tool_path, path, None))
        expected.append((0, [listing_line(*s.profile(tool)[:2], s.name) for s in sections]))
        ranges = [s.profile(tool)[2:4] for s in sections]
        ranges = [(start, length) for start, length in ranges
                  if length and start + length <= 0xFFFFFFFF]
        if not ranges:
            continue
        (first, first_length), (last, last_length) = ranges[0], ranges[-1]
        for address in sorted({first, first + first_length, last + last_length - 1,
                               last + last_length}):
            runs.append((tool_path, path, address))
            expected.append(expected_lookup(sections, tool, address))
    return runs, expected


def check_images(paths, tools, banner_lines):
    """Checks a group of images with one objdump and one shell; returns
    (number of sections, number of lookups, whether objdump read it, problems)
    for each."""
    by_objdump = objdump_sections(paths)
    results = []
    runs = []
    expected = []
    owners = []  # the index in results of each run's image
    for path in paths:
        try:
            pe = pefile.PE(path, fast_load=True)
        except pefile.PEFormatError as error:
            results.append([0, 0, False, ["pefile cannot read it: %s" % error]])
            continue
        sections = [Section(h) for h in pe.sections]
        image_base = pe.OPTIONAL_HEADER.ImageBase
        pe.close()
        if len(sections) != pe.FILE_HEADER.NumberOfSections:
            results.append([0, 0, False, ["pefile read %d of %d sections"
                                          % (len(sections), pe.FILE_HEADER.NumberOfSections)]])
            continue
        problems = []
        starts = by_objdump.get(path)
        if starts is not None:
            if len(starts) != len(sections):
                problems.append("objdump shows %d sections, pefile %d"
                                % (len(starts), len(sections)))
            for i, (s, (vma, offset)) in enumerate(zip(sections, starts)):
                rva = (vma - image_base) & 0xFFFFFFFF
                if rva != s.virtual_address or (s.raw_size and offset != s.raw_pointer):
                    problems.append("section %d: objdump %X/%X, pefile %X/%X"
                                    % (i, rva, offset, s.virtual_address, s.raw_pointer))
        image_runs_, image_expected = image_runs(sections, tools, path)
        lookups = sum(address is not None for _, _, address in image_runs_)
        owners += [len(results)] * len(image_runs_)
        runs += image_runs_
        expected += image_expected
        results.append([len(sections), lookups, starts is not None, problems])

    got, errors = run_all(runs, banner_lines)
    if errors or got is None:
        for result in results:
            result[3].append("the runs wrote to standard error: %r" % errors[:200] if errors
                             else "the runs' output does not come apart into one block per run")
        return results
    for owner, (tool_path, _, address), answer, want in zip(owners, runs, got, expected):
        if answer != want:
            results[owner][3].append("%s %s: got %r, expected %r" % (
                os.path.basename(tool_path[-1]), "list" if address is None else "%X" % address,
                answer, want))
    return results


class CrossCheck(unittest.TestCase):
    options = None  # from the command line

    def test_real_images(self):
        options = self.options
        paths = find_images(options.build)
        self.assertTrue(paths, "no PE files found")
        if not options.driver:
            self.check_all(paths, {"ostrel": [os.path.abspath(options.ostrel)],
                                   "marrick": [os.path.abspath(options.marrick)]},
                           BANNER_LINES, "the tools")
            return
        for form in options.form:
            driver = os.path.abspath(options.driver)
            self.check_all(paths, {"ostrel": [driver, "ostrel", form],
                                   "marrick": [driver, "marrick", form]}, 0,
                           "the library's %s form" % form)

    def check_all(self, paths, tools, banner_lines, what):
        files = sections = lookups = by_objdump = 0
        workers = os.cpu_count() or 1
        # Groups of images, each checked with one objdump and one shell:
        # starting processes is most of the cost. Processes rather than
        # threads, as starting one holds the interpreter's lock.
        groups = [paths[i:i + GROUP] for i in range(0, len(paths), GROUP)]
        with concurrent.futures.ProcessPoolExecutor(workers) as pool:
            checked = pool.map(functools.partial(check_images, tools=tools,
                                                 banner_lines=banner_lines), groups)
            for path, (count, done, objdump, problems) in zip(
                    paths, (result for group in checked for result in group)):
                with self.subTest(path, through=what):
                    self.assertFalse(problems, "\n".join(problems[:10]))
                if not problems:
                    files += 1
                    sections += count
                    lookups += done
                    by_objdump += objdump
        print("%s: cross-checked %d files (%d also with objdump), %d sections, %d lookups"
              % (what, files, by_objdump, sections, lookups), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel")
    parser.add_argument("--marrick")
    parser.add_argument("--driver", help="a driver of the library, in place of the tools")
    parser.add_argument("--form", action="append", help="a form of the image, for the driver")
    parser.add_argument("--build", help="the build folder, searched for the project's programs")
    CrossCheck.options = parser.parse_args()
    if not (CrossCheck.options.driver and CrossCheck.options.form
            or CrossCheck.options.ostrel and CrossCheck.options.marrick):
        parser.error("give --ostrel and --marrick, or --driver and --form")
    unittest.main(argv=sys.argv[:1])
