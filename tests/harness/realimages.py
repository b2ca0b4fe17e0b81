# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Real PE images of this machine, and what the tools must say about them,
worked out from their section tables as python3-pefile reads them: used by
realimages.crosscheck (the native tools) and realimages.win32 (the Windows
programs)."""
import glob
import os
import struct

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
