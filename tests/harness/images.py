# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The images of the case table, built from their descriptions and written
into a folder.

An image is described by its fields (see "images" in cases.json):
  raw        the whole file, a string whose characters stand for bytes 0-255
  magic      the DOS header's first two bytes ("MZ")
  lfanew     e_lfanew, hexadecimal ("80")
  pe_at      where the PE headers go, hexadecimal; by default at e_lfanew when
             it lies from 64 up to 2 GiB, and nowhere else
  signature  the PE signature's four bytes, hexadecimal ("50450000")
  count      NumberOfSections (the number of sections given)
  optsize    SizeOfOptionalHeader, hexadecimal ("E0"); the optional header is
             filler bytes
  sections   [name, VirtualSize, VirtualAddress, SizeOfRawData,
             PointerToRawData], the numbers hexadecimal; or {"generated": name}
             for a long table made by SECTIONS below
  repeat     the section table given that many times
  length     the file cut or padded with zeros to this many bytes
  size       a sparse file of this many bytes (hexadecimal): the headers are
             written where they lie and the rest is a hole, costing no disk
  same_as    a copy of another image
  only       the platforms that get the file (by default every platform)

Image file names are 8.3 names where the DOS programs open them.

    python3 -m harness.images FOLDER   writes the images every platform gets
"""
import hashlib
import os
import struct
import sys

from harness import table as cases

# Long section tables, too long to write out: name -> function of the index.
SECTIONS = {
    # 40000 sections of a table that claims 65535.
    "long": lambda i: ["s%d" % (i % 10), "10", "1000", "10", "%X" % i],
    # 2000 sections, whose listing (some 40 KB) takes more than one output
    # block.
    "blocks": lambda i: ["s%d" % (i % 10), "10", "1000", "10", "%X" % (0x400 + 0x10 * i)],
    # 300 sections, 12000 bytes, in a table that starts just below 2 GiB.
    "across": lambda i: ["s%d" % i, "100", "%X" % (0x1000 * (i + 1)), "200", "%X" % (0x200 * i)],
}
SECTION_COUNTS = {"long": 40000, "blocks": 2000, "across": 300}
# What listing them prints after the banner.
OUTPUTS = {
    "long": lambda: ["%X-%X Size:10 s%d" % (i, i + 15, i % 10) for i in range(40000)]
                    + ["The file is cutoff in section 40000."],
    "blocks": lambda: ["%X-%X Size:10 s%d" % (0x400 + 0x10 * i, 0x40F + 0x10 * i, i % 10)
                       for i in range(2000)],
    "across": lambda: ["%X-%X Size:100 s%d" % (0x1000 * (i + 1), 0x1000 * (i + 1) + 0xFF, i)
                       for i in range(300)],
}
# The time every image is given, in the past: a write in the same clock tick
# as the run would still show.
PAST = 10**18
# Images larger than this are written only for the runs that open them.
LARGE = 1 << 16
# A sparse image that takes more disk than this is not sparse.
SPARSE_LIMIT = 16 << 20


def section_bytes(name, virtual_size, virtual_address, raw_size, raw_pointer):
    """A 40-byte section header; name is bytes, the fields are numbers."""
    # The unexamined fields are filled so that a reader that strays into them shows.
    return (name.ljust(8, b"\0") + struct.pack("<4I", virtual_size, virtual_address, raw_size,
                                               raw_pointer) + b"\x7f" * 16)


def section_header(name, virtual_size, virtual_address, raw_size, raw_pointer):
    """A section header from the table's form: a text name and hexadecimal fields."""
    name = cases.text_bytes(name)
    if len(name) > 8:
        raise cases.TableError("the section name %r is longer than 8 bytes" % name)
    fields = [int(v, 16) for v in (virtual_size, virtual_address, raw_size, raw_pointer)]
    return section_bytes(name, *fields)


def dos_header(lfanew, magic=b"MZ"):
    dos = bytearray(64)
    dos[0:2] = magic
    dos[60:64] = struct.pack("<I", lfanew)
    return bytes(dos)


def pe_headers(count, optional_size, table=b"", signature=b"PE\0\0"):
    """The PE signature, the file header, an optional header of optional_size
    filler bytes, then the section table's bytes."""
    header = signature + struct.pack("<HHIIIHH", 0x14C, count, 0, 0, 0, optional_size, 0x102)
    return header + b"\xaa" * optional_size + table


def sections_of(layout):
    sections = layout.get("sections", [])
    if isinstance(sections, dict):
        name = sections["generated"]
        sections = [SECTIONS[name](i) for i in range(SECTION_COUNTS[name])]
    return sections * layout.get("repeat", 1)


def regions(layout):
    """The file's size and its parts as [(offset, bytes)]; what lies between
    them is zeros."""
    if "raw" in layout:
        data = cases.text_bytes(layout["raw"])
        parts = [(0, data)]
        size = len(data)
    else:
        lfanew = int(layout.get("lfanew", "80"), 16)
        sections = sections_of(layout)
        count = int(layout.get("count", str(len(sections))))
        parts = [(0, dos_header(lfanew, cases.text_bytes(layout.get("magic", "MZ"))))]
        pe_at = int(layout["pe_at"], 16) if "pe_at" in layout else (
            lfanew if 64 <= lfanew < (1 << 31) else None)
        if pe_at is not None:
            table = b"".join(section_header(*s) for s in sections)
            signature = bytes.fromhex(layout.get("signature", "50450000"))
            parts.append((pe_at, pe_headers(count, int(layout.get("optsize", "E0"), 16), table,
                                            signature)))
        size = max(at + len(data) for at, data in parts)
    if "length" in layout:
        size = layout["length"]
    if "size" in layout:
        size = int(layout["size"], 16)
    return size, [(at, data[:max(0, size - at)]) for at, data in parts if at < size]


def build_image(layout):
    """The bytes of a small image."""
    size, parts = regions(layout)
    data = bytearray(size)
    for at, part in parts:
        data[at:at + len(part)] = part
    return bytes(data)


def is_sparse(layout):
    return "size" in layout


def write_image(path, layout, mode=0o644):
    """Writes one image; returns the problems (a sparse file that is not)."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    if os.path.exists(path):
        os.chmod(path, 0o644)
    size, parts = regions(layout)
    with open(path, "wb") as f:
        if is_sparse(layout):
            f.truncate(size)
            for at, part in parts:
                f.seek(at)
                f.write(part)
        else:
            f.write(build_image(layout))
    os.chmod(path, mode)
    os.utime(path, ns=(PAST, PAST))
    if is_sparse(layout) and os.stat(path).st_blocks * 512 > SPARSE_LIMIT:
        return ["%s is not sparse (%d blocks)" % (path, os.stat(path).st_blocks)]
    return []


def fingerprint(path, layout):
    """What a write would change: the contents (of a sparse image, the parts
    that are not a hole), size, modification and change times, allocated
    blocks."""
    info = os.stat(path)
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        if is_sparse(layout):
            for at, part in regions(layout)[1]:
                f.seek(at)
                digest.update(f.read(len(part)))
        else:
            digest.update(f.read())
    return (digest.hexdigest(), info.st_size, info.st_mtime_ns, info.st_ctime_ns, info.st_blocks)


def layout_of(table, name):
    """The description of an image, a copy's being the original's."""
    layout = table["images"][name]
    while "same_as" in layout:
        layout = dict(table["images"][layout["same_as"]], only=layout.get("only"))
    return layout


def write_fixtures(table, folder, platform=None, used=()):
    """Writes the images and folders a platform gets (without one, those
    every platform gets) into folder: every small one, and the large ones
    (long tables, sparse files) that a case in used opens. Returns the
    problems."""
    os.makedirs(folder, exist_ok=True)
    wanted = {cases.image_name(table, case) for case in used}
    problems = []
    for name, layout in table["images"].items():
        full = layout_of(table, name)
        if "only" in layout and platform not in layout["only"]:
            continue
        large = regions(full)[0] > LARGE
        if large and name not in wanted:
            continue
        problems += write_image(os.path.join(folder, name), full)
    for name in table.get("folders", []):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    return problems


def remove_sparse(table, folder):
    """Removes the sparse images from folder."""
    for name in table["images"]:
        path = os.path.join(folder, name)
        if is_sparse(layout_of(table, name)) and os.path.exists(path):
            os.remove(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 -m harness.images FOLDER  (writes the table's images into FOLDER)")
    sys.exit(1 if write_fixtures(cases.load(), sys.argv[1]) else 0)
