# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The C part of the package: its functions and constants, as ostrelmarrick
# shows them.
import os
from typing import Final, List, Protocol, Union

from ._types import Match, Section

class _ReadsInto(Protocol):
    def readinto(self, buffer: memoryview, /) -> int: ...

class _Reads(Protocol):
    def read(self, size: int, /) -> bytes: ...

# What an image may be: a path, its bytes, or a binary file object.
_Image = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview,
              _ReadsInto, _Reads]

SUCCESS: Final[int]
NOT_FOUND: Final[int]
NO_FILE_NAME: Final[int]
CANNOT_OPEN: Final[int]
TOO_SMALL: Final[int]
NO_MZ_HEADER: Final[int]
PE_SEEK_FAILED: Final[int]
PE_HEADER_CUT: Final[int]
NO_PE_HEADER: Final[int]
SECTION_SEEK_FAILED: Final[int]
SECTION_CUT: Final[int]
OUTPUT_FAILED: Final[int]
__version__: Final[str]

def sections(image: _Image) -> List[Section]: ...
def rva_to_offset(image: _Image, rva: int) -> Match: ...
def offset_to_rva(image: _Image, offset: int) -> Match: ...
def address(text: Union[str, bytes], /) -> int: ...
