#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""A tool made of the Python module, for the tests, as tests/library/om_driver.c
is made of the C library: prints what Ostrel or Marrick prints after its
banner, from the module's values alone, and exits with the status of the
module's answer. The image reaches the module in the form named:

    om_driver.py ostrel|marrick path|bytes|file|file-read [IMAGE [ADDRESS]]

path: its name (a str, as the command line gives it); bytes: the whole file
read into a bytes object first (mapped, an mmap object, where it is larger
than 64 KiB: the sparse images of 2 GiB and more); file: the open file as a file object whose
readinto() gives at most 1000 bytes at a time over the first 64 KiB, as a
pipe gives them, and then as much as is asked (so that a stream of 2 GiB
takes seconds, not minutes, in Python); file-read: the same through read()
alone; a read that fails ends the stream, as a failed read ends the
tools' image (the module itself lets a file object's exception through).
(memory and read, the C driver's names, are bytes and file.) Lines
are made here from the numbers and names the module gives, in the form the
man page states.
"""
import mmap
import os
import stat
import sys

import ostrelmarrick as om
from harness import statuses

PIECE = 1000
IN_PIECES = 1 << 16


class Pieces:
    """A binary file read in pieces of at most PIECE bytes over its first
    IN_PIECES bytes."""

    def __init__(self, file):
        self.file = file
        self.given = 0

    def size(self, asked):
        return min(asked, PIECE) if self.given < IN_PIECES else asked

    def readinto(self, buffer):
        try:
            got = self.file.readinto(memoryview(buffer)[:self.size(len(buffer))])
        except OSError:
            return 0  # a failed read ends the image, as it does for the tools
        self.given += got
        return got


class ReadPieces:
    """The same through read() alone."""

    __init__ = Pieces.__init__
    size = Pieces.size

    def read(self, size):
        try:
            got = self.file.read(self.size(size))
        except OSError:
            return b""
        self.given += len(got)
        return got


def listed_line(ostrel, section):
    ranges = {"file_range": (section.pointer_to_raw_data, section.size_of_raw_data),
              "memory_range": (section.virtual_address, section.virtual_size)}
    for field, (start, length) in ranges.items():
        if getattr(section, field) != (start, (start + length - 1) & 0xFFFFFFFF, length):
            raise SystemExit("om_driver.py: the %s of section %d is not its fields'"
                             % (field, section.index))
    if section.name != section.raw_name.split(b"\0", 1)[0] or len(section.raw_name) != 8:
        raise SystemExit("om_driver.py: the name of section %d is not its raw name's"
                         % section.index)
    start, _, length = section.file_range if ostrel else section.memory_range
    if length == 0:
        return b"%X %s" % (start, section.name)
    return b"%X-%X Size:%X %s" % (start, (start + length - 1) & 0xFFFFFFFF, length, section.name)


def image_of(form, name, opened):
    """The image argument for the form; a file that cannot be read so is
    named by its path, as it is in every form (its outcome is the path's)."""
    try:
        if form == "bytes":
            with open(name, "rb") as f:
                info = os.fstat(f.fileno())
                if stat.S_ISREG(info.st_mode) and info.st_size > IN_PIECES:
                    mapped = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
                    opened.append(mapped)
                    return mapped
                if stat.S_ISREG(info.st_mode):
                    return f.read()
        elif form in ("file", "file-read"):
            f = open(name, "rb", buffering=0)
            if stat.S_ISDIR(os.fstat(f.fileno()).st_mode):
                f.close()
            else:
                opened.append(f)
                return Pieces(f) if form == "file" else ReadPieces(f)
    except OSError:
        pass
    return name


FORMS = {"path": "path", "bytes": "bytes", "file": "file", "file-read": "file-read",
         "memory": "bytes", "read": "file"}


def main(argv):
    if len(argv) < 3 or argv[1] not in ("ostrel", "marrick") or argv[2] not in FORMS:
        print("usage: om_driver.py ostrel|marrick path|bytes|file|file-read [IMAGE [ADDRESS]]",
              file=sys.stderr)
        return 64
    ostrel = argv[1] == "ostrel"
    out = sys.stdout.buffer
    if len(argv) < 4:
        # The module takes no image that is not there: the tools' own message.
        out.write(statuses.BY_NUMBER[om.NO_FILE_NAME].message.encode() + b"\n")
        return om.NO_FILE_NAME
    opened = []
    image = image_of(FORMS[argv[2]], argv[3], opened)
    try:
        if len(argv) > 4:
            address = om.address(argv[4])
            match = (om.rva_to_offset if ostrel else om.offset_to_rva)(image, address)
            out.write(b"%X in %s\n" % (match.address, match.name))
        else:
            for section in om.sections(image):
                out.write(listed_line(ostrel, section) + b"\n")
    except om.Error as error:
        for section in error.sections:
            out.write(listed_line(ostrel, section) + b"\n")
        out.write(os.fsencode(error.message) + b"\n")
        return error.status
    finally:
        for f in opened:
            f.close()
    return om.SUCCESS


if __name__ == "__main__":
    sys.exit(main(sys.argv))
