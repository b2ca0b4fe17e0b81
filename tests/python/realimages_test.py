#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Python module against the native tools on every real PE image the
machine has (the images of realimages.crosscheck, which checks the tools
against python3-pefile and objdump): for each image the module's sections,
by its path, as bytes and as a file object, are the same, and each tool's
listing is the module's, line for line; then both tools look up the first
byte of the first section and the byte one past its end, and the last byte
of the last section and the byte one past its end (among the sections whose
source range is not empty and does not wrap), and the module must give each
answer, the translated address and the section's name, or the status and
message where no section holds it.

Groups of images run on as many processes as the machine has cores, each
group's tool runs from one shell (realimages/crosscheck.py's run_all).
"""
import argparse
import concurrent.futures
import functools
import io
import os
import sys
import unittest

import ostrelmarrick as om

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "realimages"))
from crosscheck import run_all  # noqa: E402
from harness.realimages import find_images  # noqa: E402

GROUP = 24


def listed(section, tool):
    start, _, length = section.file_range if tool == "ostrel" else section.memory_range
    if not length:
        return b"%X %s" % (start, section.name)
    return b"%X-%X Size:%X %s" % (start, (start + length - 1) & 0xFFFFFFFF, length, section.name)


def source_range(section, tool):
    if tool == "ostrel":
        return section.virtual_address, section.virtual_size
    return section.pointer_to_raw_data, section.size_of_raw_data


def module_answer(path, tool, address):
    """(status, lines) as the module gives them for a run of tool."""
    try:
        if address is None:
            return 0, [listed(s, tool) for s in om.sections(path)]
        match = (om.rva_to_offset if tool == "ostrel" else om.offset_to_rva)(path, address)
        return 0, [b"%X in %s" % (match.address, match.name)]
    except om.Error as error:
        return error.status, [listed(s, tool) for s in error.sections] + [
            os.fsencode(error.message)]


def check_images(paths, tools):
    """(sections, lookups, problems) of each image of a group."""
    results = []
    runs = []
    owners = []
    for path in paths:
        problems = []
        try:
            sections = om.sections(path)
        except om.Error as error:
            results.append([0, 0, ["the module: %s" % error]])
            continue
        with open(path, "rb") as f:
            data = f.read()
        for form, image in (("bytes", data), ("file object", io.BytesIO(data))):
            if om.sections(image) != sections:
                problems.append("its sections as %s are not those by its path" % form)
        image_runs = []
        for tool, program in tools.items():
            image_runs.append((tool, program, path, None))
            ranges = [source_range(s, tool) for s in sections]
            ranges = [(start, length) for start, length in ranges
                      if length and start + length <= 0xFFFFFFFF]
            if ranges:
                (first, first_length), (last, last_length) = ranges[0], ranges[-1]
                image_runs += [(tool, program, path, address) for address in sorted(
                    {first, first + first_length, last + last_length - 1, last + last_length})]
        owners += [len(results)] * len(image_runs)
        runs += image_runs
        results.append([len(sections), sum(a is not None for *_, a in image_runs), problems])
    got, errors = run_all([(program, path, address) for _, program, path, address in runs])
    if errors or got is None:
        for result in results:
            result[2].append("the tools wrote to standard error: %r" % errors[:200] if errors
                             else "the tools' output does not come apart into one block per run")
        return results
    for owner, (tool, _, path, address), answer in zip(owners, runs, got):
        mine = module_answer(path, tool, address)
        if mine != answer:
            results[owner][2].append("%s %s: the module gives %r, the tool %r" % (
                tool, "list" if address is None else "%X" % address, mine, answer))
    return results


class RealImages(unittest.TestCase):
    options = None

    def test_module_is_the_tools(self):
        tools = {"ostrel": os.path.abspath(self.options.ostrel),
                 "marrick": os.path.abspath(self.options.marrick)}
        paths = find_images(self.options.build)
        self.assertTrue(paths, "no PE files found")
        groups = [paths[i:i + GROUP] for i in range(0, len(paths), GROUP)]
        files = sections = lookups = 0
        with concurrent.futures.ProcessPoolExecutor(os.cpu_count() or 1) as pool:
            checked = pool.map(functools.partial(check_images, tools=tools), groups)
            for path, (count, done, problems) in zip(
                    paths, (result for group in checked for result in group)):
                with self.subTest(path):
                    self.assertFalse(problems, "\n".join(problems[:10]))
                if not problems:
                    files += 1
                    sections += count
                    lookups += done
        print("the module and the tools agree on %d files, %d sections, %d lookups"
              % (files, sections, lookups), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--marrick", required=True)
    parser.add_argument("--build", help="the build folder, searched for the project's programs")
    RealImages.options = parser.parse_args()
    unittest.main(argv=sys.argv[:1])
