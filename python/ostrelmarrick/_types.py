# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The classes of what the module gives: the C part (_ostrelmarrick) makes
objects of them, and the package shows them as its own."""
import typing


class Range(typing.NamedTuple):
    """A range that a tool lists: start, its last byte end (start + length - 1,
    modulo 2**32: start - 1 where length is 0) and length. The tool lists
    start alone where length is 0."""

    start: int
    end: int
    length: int


class Section(typing.NamedTuple):
    """A section header, as the image's section table holds it, with its index
    in the table (from 0) and the ranges the tools list of it."""

    index: int  # type: ignore[assignment]  # a field, in place of tuple.index()
    name: bytes
    raw_name: bytes
    virtual_size: int
    virtual_address: int
    size_of_raw_data: int
    pointer_to_raw_data: int
    file_range: Range
    memory_range: Range


class Match(typing.NamedTuple):
    """The answer of a lookup: the address in the other space, and the index
    and name (as printed) of the section that holds it, the first of the
    table that does."""

    address: int
    index: int  # type: ignore[assignment]  # a field, in place of tuple.index()
    name: bytes


class Error(Exception):
    """A fault, as the tools report it: status is the tools' exit status (one
    of the module's status constants, NOT_FOUND among them) and message their
    message, without a line end (str: a file name's bytes are decoded as the
    file system encoding decodes them, with surrogateescape, so that
    os.fsencode() gives them back). str() of it is the message.

    sections holds the sections read before a cut section (SECTION_CUT) in a
    listing, which the tools list before the message; otherwise it is empty."""

    def __init__(self, status: int, message: str,
                 sections: typing.Tuple[Section, ...] = ()) -> None:
        super().__init__(status, message, tuple(sections or ()))
        self.status = status
        self.message = message
        self.sections = tuple(sections or ())

    def __str__(self) -> str:
        return self.message


# What each field holds, as help() and the reference page show it.
_FIELDS = {
    Range: {
        "start": "The first address of the range.",
        "end": "The last address of the range: (start + length - 1) % 2**32.",
        "length": "The number of bytes in it.",
    },
    Section: {
        "index": "Its place in the section table, from 0.",
        "name": "Its name as the tools print it: Name's bytes up to the first NUL, at most 8.",
        "raw_name": "The whole 8-byte Name field, NUL-padded (a name of 8 bytes has no NUL).",
        "virtual_size": "VirtualSize: its extent in memory.",
        "virtual_address": "VirtualAddress: the RVA of its start.",
        "size_of_raw_data": "SizeOfRawData: its extent in the file.",
        "pointer_to_raw_data": "PointerToRawData: the file offset of its data.",
        "file_range": "What Ostrel lists: a Range of PointerToRawData and SizeOfRawData.",
        "memory_range": "What Marrick lists: a Range of VirtualAddress and VirtualSize.",
    },
    Match: {
        "address": "The address in the other space: a file offset from rva_to_offset(), an RVA"
                   " from offset_to_rva().",
        "index": "The index of the section that holds the address, from 0.",
        "name": "That section's name as the tools print it (bytes, up to the first NUL).",
    },
}
for _class, _docs in _FIELDS.items():
    for _field, _doc in _docs.items():
        getattr(_class, _field).__doc__ = _doc
for _class in (Range, Section, Match, Error):
    _class.__module__ = "ostrelmarrick"
del _class, _docs, _field, _doc
