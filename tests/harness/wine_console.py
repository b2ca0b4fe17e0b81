# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""What Wine's console shows on a terminal.

Wine draws its console on a terminal with control sequences of its own: it
hides and shows the cursor (CSI ?25l, CSI ?25h), sets colours (CSI n m),
moves the cursor (CR, LF, backspace, CSI n A, B, C, D, CSI row;column H; a
run of blanks is often a move over them), and clears the rest of a row
(CSI K) instead of writing its trailing blanks. The terminal's line discipline
makes each LF a CR LF. shown_text() replays that drawing on rows of cells,
one a character, and hands back the rows as the screen shows them, as DOS's
screen is read: each without its trailing blanks and ending with CR LF, the
empty rows at the bottom left out. Any other control sequence is not Wine's
drawing: it stays in the text as it came, where the comparison shows it.
"""
import re

# A control sequence (CSI: ESC [, its numbers, a letter), a cursor move of
# one byte, or a run of text.
DRAWING = re.compile(r"\x1b\[(\??)([0-9;]*)([A-Za-z])|[\r\n\b]|[^\x1b\r\n\b]+|\x1b")


def shown_text(raw):
    """The rows the screen shows after raw, the bytes that reached the
    terminal (UTF-8; a byte that starts no character stays as it is)."""
    rows, x, y = [[]], 0, 0
    for drawn in DRAWING.finditer(raw.decode("utf-8", "surrogateescape")):
        token = drawn.group()
        private, numbers, final = drawn.groups()
        n = [int(number or 1) for number in (numbers or "").split(";")]
        if token == "\r":
            x = 0
        elif token == "\n":
            y += 1
        elif token == "\b":
            x = max(x - 1, 0)
        elif private and numbers == "25" and final in ("h", "l") or not private and final == "m":
            pass  # the cursor shown or hidden, a colour
        elif not private and final == "A":
            y = max(y - n[0], 0)
        elif not private and final == "B":
            y += n[0]
        elif not private and final == "C":
            x += n[0]
        elif not private and final == "D":
            x = max(x - n[0], 0)
        elif not private and final == "H" and len(n) <= 2:
            row, column = (n + [1])[:2]
            y, x = max(row - 1, 0), max(column - 1, 0)
        elif not private and final == "K" and numbers in ("", "0"):
            del rows[y][x:]
        else:  # text, or a sequence that is not Wine's drawing
            row = rows[y]
            row.extend(" " * (x - len(row)))
            row[x:x + len(token)] = token
            x += len(token)
        rows.extend([] for _ in range(y + 1 - len(rows)))
    shown = ["".join(row).rstrip(" ") for row in rows]
    while shown and not shown[-1]:
        shown.pop()
    return "".join(row + "\r\n" for row in shown).encode("utf-8", "surrogateescape")
