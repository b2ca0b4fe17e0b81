#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Writes the starting corpus of the translator fuzz target into a folder.

Starting inputs are in the target's input layout (see translator_fuzzer.cpp):
a mode byte, the address argument and a NUL, for sparse files a 4-byte offset,
then the file bytes. They come from every case of the shared end-to-end table (valid
images and each fault) and from edge layouts that only a sparse file can hold.
"""
import os
import struct
import sys

from harness import images, table
from harness.images import dos_header

MARRICK, LIST, LOOKUP, EXTRA, TERMINAL, CRLF, NO_OPEN, SPARSE, REPEATED = 1, 2, 4, 6, 8, 16, 32, 64, 128


def fuzz_input(mode, address=b"", file_bytes=b"", placed=None, repeats=None):
    data = bytes([mode]) + address + b"\0"
    if placed is not None:
        data += struct.pack("<I", placed)
    if repeats is not None:
        data += struct.pack("<H", repeats)
    return data + file_bytes


def pe_headers(count, optional_size, sections):
    return images.pe_headers(count, optional_size,
                             b"".join(images.section_header(*s) for s in sections))


def table_inputs():
    cases = table.load()
    for case, way in table.select(cases, "e2e", "native"):
        name = table.image_name(cases, case)
        layout = images.layout_of(cases, name) if name else None
        if way != "plain" or (layout and images.regions(layout)[0] > images.LARGE):
            continue
        mode = MARRICK if case["tool"] == "marrick" else 0
        args = case["args"]
        mode |= [0, LIST, LOOKUP, EXTRA][min(len(args), 3)]
        if args and layout is None:
            mode |= NO_OPEN  # a missing file or a folder
        address = args[1].encode("latin-1") if len(args) > 1 else b""
        file_bytes = images.build_image(layout) if layout is not None else b""
        yield case["id"], fuzz_input(mode, address, file_bytes)
    names = images.build_image(cases["images"]["names.exe"])
    yield "names-terminal", fuzz_input(LIST | TERMINAL, b"", names)
    yield "names-terminal-crlf-lookup", fuzz_input(MARRICK | LOOKUP | TERMINAL | CRLF, b"801", names)
    yield "names-crlf", fuzz_input(LIST | CRLF, b"", names)
    c1names = images.build_image(cases["images"]["c1names.exe"])
    yield "c1names-terminal", fuzz_input(LIST | TERMINAL, b"", c1names)
    yield "c1names-terminal-lookup", fuzz_input(MARRICK | LOOKUP | TERMINAL, b"601", c1names)


def edge_inputs():
    section = [".text", "200", "1000", "200", "400"]
    # Headers just below 2 GiB: works.
    high = 0x7FFFFF00
    yield "headers-below-2g", fuzz_input(LIST | SPARSE, b"", dos_header(high) + pe_headers(1, 0x10, [section]), high)
    yield "headers-below-2g-lookup", fuzz_input(MARRICK | LOOKUP | SPARSE, b"410",
                                          dos_header(high) + pe_headers(1, 0x10, [section]), high)
    # The seek past the optional header would pass 0x7FFFFFFF: status 9.
    top = 0x7FFFFFF0
    yield "optional-past-2g", fuzz_input(LIST | SPARSE, b"", dos_header(top) + pe_headers(1, 0xF0, []), top)
    # e_lfanew from 0x80000000 up: status 6.
    yield "lfanew-negative", fuzz_input(LIST, b"", dos_header(0xFFFFFFF0) + b"\0" * 64)
    # The PE header inside the DOS header, the table over e_lfanew.
    inside = bytearray(dos_header(0x20))
    inside[0x20:0x38] = pe_headers(2, 0, [])[:24]
    yield "pe-inside-dos", fuzz_input(LIST, b"", bytes(inside) + b"\x10" * 80)
    # 65535 sections with only a few there; long tables cut short, with a
    # five-digit index (kept moderate: every run of an input costs its length).
    yield "count-65535", fuzz_input(MARRICK | LIST, b"", dos_header(64) + pe_headers(65535, 0, [section] * 3))
    yield "count-65535-cut-late", fuzz_input(LOOKUP | REPEATED, b"FFFF", dos_header(64) +
                                       pe_headers(65535, 0, [section]), repeats=10010)
    yield "count-400-list", fuzz_input(MARRICK | LIST | REPEATED, b"", dos_header(64) +
                                 pe_headers(400, 0, [section]), repeats=300)
    # A table far out in a sparse file, with a wrapping range and a zero length.
    far = 0x40000000
    sections = [["wrap", "20", "FFFFFFF0", "20", "FFFFFFF0"], ["zero", "0", "5000", "0", "ABC"],
                ["\x1b]0;x\x07", "100", "1000", "100", "400"]]
    yield "far-table", fuzz_input(LOOKUP | SPARSE, b"1010", dos_header(far) + pe_headers(3, 0xE0, sections), far)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    count = 0
    for name, data in list(table_inputs()) + list(edge_inputs()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        count += 1
    print("%d starting inputs in %s" % (count, folder))


if __name__ == "__main__":
    main()
