# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The logic of Ostrel and Marrick for Python: the sections of a PE image, an
RVA into a file offset and a file offset into an RVA, decided exactly as the
tools decide them, by the same code (the tools' C library, compiled into the
module). It reads nothing but the DOS header, the PE file header and the
section table, and never writes.

    >>> import ostrelmarrick
    >>> match = ostrelmarrick.rva_to_offset("ostrel.exe", 0x1010)
    >>> hex(match.address), match.name
    ('0x410', b'.text')
    >>> [section.name for section in ostrelmarrick.sections("ostrel.exe")][:2]
    [b'.text', b'.data']

An image is a path (str or os.PathLike), the image's bytes (bytes, bytearray,
memoryview, mmap or any other bytes-like object; a bytes object is content,
never a path) or a binary file object (anything with readinto() or read()).
Addresses are ints from 0 to 0xFFFFFFFF: another int raises OverflowError,
what is not an int (a float, a str) TypeError; address() reads a text as the
tools read their address argument.

Every fault raises Error, with the tools' exit status and message: NOT_FOUND
where no section holds the address, CANNOT_OPEN, TOO_SMALL, NO_MZ_HEADER,
PE_SEEK_FAILED, PE_HEADER_CUT, NO_PE_HEADER, SECTION_SEEK_FAILED and
SECTION_CUT for the image. The other status constants, SUCCESS,
NO_FILE_NAME and OUTPUT_FAILED, complete the tools' list; no Error carries
them. A wrong argument raises TypeError, ValueError or OverflowError, and
a file object's own exception comes through as it is.

The functions let go of the interpreter's lock while they read a path or
bytes, so that threads looking into images run side by side; a file object
is read with the lock taken for each of its reads. The module keeps no state
between calls: any number of calls may run at once, in any threads.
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
