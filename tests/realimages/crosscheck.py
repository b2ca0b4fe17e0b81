#!/usr/bin/python3
"""Cross-checks the native ostrel and marrick against independent PE readers on
every real PE image the machine has: the MinGW runtime DLLs, Wine's PE DLLs and
programs where Wine is installed, and the project's own .exe and .dll files in
the build folder.

For each image, both tools list its sections, and each line must match the
section table as python3-pefile reads it; the section starts must also match
what objdump -h shows, with the image base taken off. Then, for each section
with a source length that is not zero and a source range that does not wrap,
both tools look up the first byte, the last byte and the byte one past the end
of that range; each answer must be the one the whole table gives, the first
section in table order that holds the address winning.

Runs under Debian's own Python, which has pefile.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import struct
import subprocess
import sys

import pefile

# Where Debian packages put PE files: the MinGW runtimes and Wine.
SYSTEM_PLACES = [
    "/usr/lib/gcc/*-w64-mingw32",
    "/usr/*-w64-mingw32/lib",
    "/usr/*-w64-mingw32/bin",
    "/usr/lib/x86_64-linux-gnu/wine/*-windows",
    "/usr/lib/i386-linux-gnu/wine/*-windows",
    "/usr/lib/wine",
    "/usr/share/wine",
]
BANNER_LINES = 4


def is_pe(path):
    """Starts with MZ and has the PE signature where e_lfanew points."""
    try:
        with open(path, "rb") as f:
            dos = f.read(64)
            if len(dos) < 64 or dos[:2] != b"MZ":
                return False
            f.seek(struct.unpack_from("<I", dos, 60)[0])
            return f.read(4) == b"PE\0\0"
    except (OSError, ValueError, OverflowError):
        return False


def find_images(build):
    found = []
    for place in SYSTEM_PLACES:
        for top in glob.glob(place):
            for folder, _, files in os.walk(top):
                found += [os.path.join(folder, name) for name in files]
    if build:
        # The project's programs; the tests' own made-up images under tests/ are not real.
        tests = os.path.join(os.path.abspath(build), "tests")
        for folder, dirs, files in os.walk(build):
            if os.path.abspath(folder) == tests:
                dirs[:] = []
                continue
            found += [os.path.join(folder, n) for n in files
                      if n.lower().endswith((".exe", ".dll"))]
    unique = sorted({os.path.realpath(p) for p in found if os.path.isfile(p)})
    return [p for p in unique if is_pe(p)]


def printed_name(raw):
    """The bytes of Name up to the first NUL, at most 8."""
    return raw[:8].split(b"\0", 1)[0]


def listing_line(start, length, name):
    line = b"%X" % start
    if length:
        line += b"-%X Size:%X" % ((start + length - 1) & 0xFFFFFFFF, length)
    return line + b" " + name


class Section:
    def __init__(self, header):
        self.name = printed_name(header.Name)
        self.virtual_size = header.Misc_VirtualSize
        self.virtual_address = header.VirtualAddress
        self.raw_size = header.SizeOfRawData
        self.raw_pointer = header.PointerToRawData

    # (listed start, listed length, source start, source length, target base)
    def profile(self, tool):
        if tool == "ostrel":
            return (self.raw_pointer, self.raw_size, self.virtual_address, self.virtual_size,
                    self.raw_pointer)
        return (self.virtual_address, self.virtual_size, self.raw_pointer, self.raw_size,
                self.virtual_address)


def expected_lookup(sections, tool, address):
    for s in sections:
        _, _, start, length, base = s.profile(tool)
        # The end wraps modulo 2^32: a range that reaches 2^32 holds nothing.
        if start + length <= 0xFFFFFFFF and start <= address < start + length:
            return 0, [b"%X in %s" % ((address - start + base) & 0xFFFFFFFF, s.name)]
    return 1, [b"Specified fileaddress %X not found in section table." % address]


def objdump_starts(path, image_base):
    """(RVA, file offset) of each section as objdump -h reads it, or None."""
    done = subprocess.run(["objdump", "-h", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    if done.returncode != 0:
        return None
    rows = re.findall(rb"^\s*(\d+) \S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)",
                      done.stdout, re.M)
    return [((int(vma, 16) - image_base) & 0xFFFFFFFF, int(off, 16)) for _, vma, off in rows]


def run(tool_path, args):
    done = subprocess.run([tool_path] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    lines = done.stdout.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return done.returncode, lines[BANNER_LINES:], done.stderr


def check_image(path, tools):
    """Returns (number of sections, number of lookups, whether objdump read it, problems)."""
    problems = []
    try:
        pe = pefile.PE(path, fast_load=True)
    except pefile.PEFormatError as error:
        return 0, 0, False, ["pefile cannot read it: %s" % error]
    sections = [Section(h) for h in pe.sections]
    if len(sections) != pe.FILE_HEADER.NumberOfSections:
        return 0, 0, False, ["pefile read %d of %d sections"
                             % (len(sections), pe.FILE_HEADER.NumberOfSections)]

    starts = objdump_starts(path, pe.OPTIONAL_HEADER.ImageBase)
    if starts is not None:
        if len(starts) != len(sections):
            problems.append("objdump shows %d sections, pefile %d" % (len(starts), len(sections)))
        for i, (s, (rva, offset)) in enumerate(zip(sections, starts)):
            if rva != s.virtual_address or (s.raw_size and offset != s.raw_pointer):
                problems.append("section %d: objdump %X/%X, pefile %X/%X"
                                % (i, rva, offset, s.virtual_address, s.raw_pointer))

    lookups = 0
    for tool, tool_path in tools.items():
        status, lines, errors = run(tool_path, [path])
        want = [listing_line(*s.profile(tool)[:2], s.name) for s in sections]
        if (status, lines, errors) != (0, want, b""):
            problems.append("%s list: status %d, %r, expected %r" % (tool, status, lines, want))
        addresses = set()
        for s in sections:
            _, _, start, length, _ = s.profile(tool)
            if length == 0 or start + length > 0xFFFFFFFF:
                continue
            addresses.update((start, start + length - 1, start + length))
        for address in sorted(addresses):
            got = run(tool_path, [path, "%X" % address])
            want = expected_lookup(sections, tool, address) + (b"",)
            lookups += 1
            if got != want:
                problems.append("%s %X: got %r, expected %r" % (tool, address, got, want))
    return len(sections), lookups, starts is not None, problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--marrick", required=True)
    parser.add_argument("--build", help="the build folder, searched for the project's programs")
    options = parser.parse_args()
    tools = {"ostrel": os.path.abspath(options.ostrel),
             "marrick": os.path.abspath(options.marrick)}

    paths = find_images(options.build)
    files = sections = lookups = by_objdump = failed = 0
    workers = os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for path, (count, done, objdump, problems) in zip(
                paths, pool.map(lambda p: check_image(p, tools), paths)):
            if problems:
                failed += 1
                print("FAIL %s" % path)
                for problem in problems[:10]:
                    print("     %s" % problem)
            else:
                files += 1
                sections += count
                lookups += done
                by_objdump += objdump
    print("cross-checked %d files (%d also with objdump), %d sections, %d lookups; %d files failed"
          % (files, by_objdump, sections, lookups, failed))
    if not paths:
        print("no PE files found")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
