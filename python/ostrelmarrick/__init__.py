# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The logic of Ostrel and Marrick for Python: the sections of a PE image, an
RVA into a file offset and a file offset into an RVA, decided exactly as the
tools decide them, by the same code (the C library, compiled into the
module). Reads nothing but the DOS header, the PE file header and the
section table; never writes.

    >>> import ostrelmarrick
    >>> ostrelmarrick.rva_to_offset("ostrel.exe", 0x1010)
    Match(address=1040, index=0, name=b'.text')
    >>> [s.name for s in ostrelmarrick.sections("ostrel.exe")][:2]
    [b'.text', b'.data']

An image is a path (str or os.PathLike), the image's bytes (any bytes-like
object) or a binary file object. Addresses are ints from 0 to 0xFFFFFFFF.
Every fault raises Error with the tools' exit status and message.

The functions let go of the interpreter's lock while they read a path or
bytes, so threads that look into images run side by side; the module keeps
no state between calls, and any number of calls may run at once.
"""
from ._types import Error, Match, Range, Section
from ._ostrelmarrick import (
    SUCCESS, NOT_FOUND, NO_FILE_NAME, CANNOT_OPEN, TOO_SMALL, NO_MZ_HEADER, PE_SEEK_FAILED,
    PE_HEADER_CUT, NO_PE_HEADER, SECTION_SEEK_FAILED, SECTION_CUT, OUTPUT_FAILED,
    __version__, address, offset_to_rva, rva_to_offset, sections)

__all__ = [
    "sections", "rva_to_offset", "offset_to_rva", "address",
    "Section", "Range", "Match", "Error",
    "SUCCESS", "NOT_FOUND", "NO_FILE_NAME", "CANNOT_OPEN", "TOO_SMALL", "NO_MZ_HEADER",
    "PE_SEEK_FAILED", "PE_HEADER_CUT", "NO_PE_HEADER", "SECTION_SEEK_FAILED", "SECTION_CUT",
    "OUTPUT_FAILED", "__version__",
]
