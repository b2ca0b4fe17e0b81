# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The images the benchmark runs on; it measures nothing itself. A typical
image (a DLL of MinGW's runtime) and its entry point; the first 4 KiB of it
as a 4 KiB and as a sparse 4 GiB image; made-up images of 1, 100 and 65535
sections, shaped like a real one's, and each tool's listing of them (what
`cat` prints beside the tool). The corpus takes its made-up images from
section_image too.
"""
import os
import struct
import subprocess
import types

# The tests' image writer; bench/run puts tests/ on PYTHONPATH.
from harness import images

DLL_FOLDER = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32"
PREFERRED_DLL = "libstdc++-6.dll"
SECTION_NAMES = [".text", ".data", ".rdata", ".pdata", ".xdata", ".bss", ".edata", ".idata",
                 ".CRT", ".tls", ".reloc"]
SECTION_COUNTS = (1, 100, 65535)


def typical_image():
    """The DLL named in the README when present, else the first DLL by name."""
    preferred = os.path.join(DLL_FOLDER, PREFERRED_DLL)
    if os.path.isfile(preferred):
        return preferred
    names = sorted(n for n in os.listdir(DLL_FOLDER) if n.lower().endswith(".dll"))
    return os.path.join(DLL_FOLDER, names[0])


def entry_point(path):
    """The entry point's RVA, its file offset, and where the section table ends."""
    with open(path, "rb") as f:
        data = f.read(65536)
    lfanew = struct.unpack_from("<I", data, 60)[0]
    count, optional_size = struct.unpack_from("<H12xH", data, lfanew + 6)
    rva = struct.unpack_from("<I", data, lfanew + 24 + 16)[0]
    table = lfanew + 24 + optional_size
    for index in range(count):
        virtual_size, virtual_address, _, raw_pointer = struct.unpack_from(
            "<4I", data, table + 40 * index + 8)
        if virtual_address <= rva < virtual_address + virtual_size:
            return rva, rva - virtual_address + raw_pointer, table + 40 * count
    raise SystemExit("%s: the entry point lies in no section" % path)


def section_image(count):
    """An image with count sections shaped like a real one's."""
    sections = []
    for index in range(count):
        name = SECTION_NAMES[index % len(SECTION_NAMES)]
        raw_size = 0 if name == ".bss" else 0x200 * (1 + index % 7)
        raw_pointer = 0 if name == ".bss" else 0x400 + 0x200 * index
        sections.append([name, "%X" % (0x100 + 0x35 * (index % 97)), "%X" % (0x1000 * (index + 1)),
                         "%X" % raw_size, "%X" % raw_pointer])
    return images.build_image({"sections": sections})


def make(work, ostrel, marrick):
    """Writes the inputs into work and says where they are: dll (the typical
    image), rva and offset (its entry point, and as hex_rva and hex_offset in
    hexadecimal), small and huge (the 4 KiB and the sparse 4 GiB image),
    counts, section_files and listings (by (tool, count))."""
    dll = typical_image()
    rva, offset, headers_end = entry_point(dll)
    small, huge = os.path.join(work, "head4k.dll"), os.path.join(work, "head4g.dll")
    if headers_end > 4096:
        raise SystemExit("%s: the headers do not fit in 4 KiB" % dll)
    with open(dll, "rb") as f:
        head = f.read(4096)
    for path, size in ((small, 4096), (huge, 1 << 32)):
        with open(path, "wb") as f:
            f.write(head)
            f.truncate(size)  # the 4 GiB file is sparse: only its first page is stored
    section_files = {}
    for count in SECTION_COUNTS:
        path = os.path.join(work, "s%d.exe" % count)
        with open(path, "wb") as f:
            f.write(section_image(count))
        section_files[count] = path
    listings = {}
    for tool, program in (("ostrel", ostrel), ("marrick", marrick)):
        for count in SECTION_COUNTS:
            listing = os.path.join(work, "s%d.%s.txt" % (count, tool))
            with open(listing, "wb") as f:
                subprocess.run([program, section_files[count]], stdout=f, check=True)
            listings[tool, count] = listing
    return types.SimpleNamespace(dll=dll, rva=rva, offset=offset, hex_rva="%X" % rva,
                                 hex_offset="%X" % offset, small=small, huge=huge,
                                 counts=SECTION_COUNTS, section_files=section_files,
                                 listings=listings)
