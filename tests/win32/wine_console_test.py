#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The rule that reads what Wine's console shows out of what reached the
terminal (harness/wine_console.py): on real captures of Wine 8.0 drawing its
console on a pseudo-terminal (console/*.raw), and on each move of its drawing
alone.

    wine_console_test.py
"""
import os
import sys

from harness.check import Tally
from harness.wine_console import shown_text

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "console")
BANNER = ["Ostrel v0.1", "By Pellam.", "Win32 Build Date:Dec 17 2026 07:48:38 GMT+01:00", ""]
# (sample, what ran on the console, the rows it shows)
CAPTURES = [
    ("listing.raw", "ostrel names.exe: the cursor hidden while Wine draws, the blanks that "
     "end a row cleared (CSI K)",
     BANNER + ["400-40F Size:10 ABCDEFGH", "600-60F Size:10", "800-80F Size:10 ^[[2J^?\u00ff"]),
    ("wrapped.raw", "ostrel on a name of 100 x: a line longer than the row of 80 cells "
     "goes on in the next row",
     BANNER + ["Can't open the file " + "x" * 60, "x" * 40 + ".exe."]),
    ("doubled.raw", "ostrel c1names.exe, with win32_drain_console returning the units it "
     "wrote: the end of the block, written again, shows on a row of its own",
     BANNER + ["400-40F Size:10 a b", "600-60F Size:10 <C2><9B>2J", "800-80F Size:10 <9B>2J<85>",
               "A00-A0F Size:10 \u65e5\u20ac", "C00-C0F Size:10 abcdefg\u00c2", "g\u00c2"]),
    ("moves.raw", "cmd /c \"echo x&set /p =abc     <nul&echo y\": the blanks that end a "
     "write are cleared and moved over, and the next write goes on after them",
     ["x", "abc     y"]),
]
# (what it shows, the bytes that reached the terminal, the rows shown)
MOVES = [
    ("nothing", b"", []),
    ("LF after CR, blanks and empty rows at the end", b"a  \r\r\n\r\r\n\r\r\n", ["a"]),
    ("an empty row between two", b"a\r\r\n\r\r\nb\r\r\n", ["a", "", "b"]),
    ("CR", b"abcd\rX", ["Xbcd"]),
    ("backspace", b"abcd\b\bX", ["abXd"]),
    ("forward over blanks", b"ab\x1b[3CX", ["ab   X"]),
    ("forward by one", b"ab\x1b[CX", ["ab X"]),
    ("back", b"abcd\x1b[3DX", ["aXcd"]),
    ("up", b"abc\r\r\nde\x1b[1AX", ["abX", "de"]),
    ("down", b"a\x1b[2BX", ["a", "", " X"]),
    ("row and column", b"a\x1b[3;2HX\x1b[HY", ["Y", "", " X"]),
    ("the rest of a row cleared", b"abcdef\x1b[3D\x1b[K", ["abc"]),
    ("cursor hidden and shown, colours", b"\x1b[?25l\x1b[31mred\x1b[m\x1b[40m\x1b[?25h", ["red"]),
    ("characters of any script, one cell each", "\u65e5\u20ac\u0436\x1b[2DX".encode(),
     ["\u65e5X\u0436"]),
    ("a byte that starts no character", b"a\xff\xc3b", ["a\udcff\udcc3b"]),
    ("a clear screen is not Wine's drawing", b"a\x1b[2Jb", ["a\x1b[2Jb"]),
    ("a private mode other than the cursor's", b"\x1b[?1049ha", ["\x1b[?1049ha"]),
    ("the start of a row cleared", b"ab\x1b[1K", ["ab\x1b[1K"]),
    ("an escape that starts no sequence", b"\x1bc\x1b", ["\x1bc\x1b"]),
]


def rows_bytes(rows):
    return "".join(row + "\r\n" for row in rows).encode("utf-8", "surrogateescape")


def compare(raw, rows):
    got, want = shown_text(raw), rows_bytes(rows)
    return [] if got == want else ["shows %r, expected %r" % (got, want)]


def main():
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    tally = Tally()
    for sample, ran, rows in CAPTURES:
        with open(os.path.join(SAMPLES, sample), "rb") as f:
            tally.report("%s (%s)" % (sample, ran), compare(f.read(), rows))
    for shows, raw, rows in MOVES:
        tally.report(shows, compare(raw, rows))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
