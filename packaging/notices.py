#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Fills in the notices of musl that a Linux machine's downloads give (the
tar.gz's NOTICES, the Debian package's copyright file) from the programs'
link maps, so that they name what the linker took and nothing else:
- @MUSL_STRING_FUNCTIONS@ becomes the string functions of musl that the
  programs hold ("memcpy", "memcpy and memset"), the members of musl's libc.a
  that the maps show included;
- each string function and each routine of GCC's runtime (a name that begins
  with "__") that the machine's own notice (--machine-notice, may be empty)
  names must be one the maps show, or the build stops and says which.

Run as: notices.py --maps MAP... --machine-notice FILE-OR-EMPTY
                   --files INPUT OUTPUT [INPUT OUTPUT ...]
"""
import argparse
import re
import sys

# The string functions of musl, as its libc.a names their members.
STRING_FUNCTION = re.compile(r"(mem|str|stp|wmem|wcs)[a-z0-9_]*")


def fail(message):
    sys.exit(f"notices.py: {message}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--maps", nargs="+", required=True)
    parser.add_argument("--machine-notice", default="")
    parser.add_argument("--files", nargs="+", required=True)
    arguments = parser.parse_args()
    if len(arguments.files) % 2:
        fail("--files takes pairs of an input and an output")

    held, included_text = set(), ""
    for map_file in arguments.maps:
        with open(map_file, encoding="utf-8", errors="replace") as file:
            text = file.read()
        # The members included come before the memory map, whose table of
        # memory regions begins with the region "*default*". (The map's
        # headings are in the builder's language: "Memory Configuration" is
        # "Bellek Ayarları" in Turkish.)
        end = re.search(r"^\*default\*\s+0x", text, re.M)
        if not end:
            fail(f"{map_file} is no link map of GNU ld (no memory region *default*)")
        included = text[:end.start()]
        included_text += included
        for name in re.findall(r"libc\.a\(([A-Za-z0-9_]+)\.l?o\)", included):
            if STRING_FUNCTION.fullmatch(name):
                held.add(name)
    if not held:
        fail(f"the link maps ({' '.join(arguments.maps)}) show no string function of musl: "
             "say what the programs hold in packaging/notices/musl.txt")
    # "a", "a and b", "a, b and c"
    names = sorted(held)
    functions = names[-1] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]

    if arguments.machine_notice:
        with open(arguments.machine_notice, encoding="utf-8") as file:
            words = set(re.findall(r"[A-Za-z0-9_]+", file.read()))
        for word in sorted(words):
            if re.fullmatch(r"(mem|str)(cpy|set|move|cmp|chr|len)", word) and word not in held:
                fail(f"{arguments.machine_notice} names {word}, which the programs do not hold "
                     f"(their link maps show {functions})")
            if re.fullmatch(r"__[a-z0-9_]+", word) and f"({word})" not in included_text:
                fail(f"{arguments.machine_notice} names {word}, which the link maps "
                     f"({' '.join(arguments.maps)}) do not show included")

    pairs = arguments.files
    for source, output in zip(pairs[::2], pairs[1::2]):
        with open(source, encoding="utf-8", newline="") as file:
            text = file.read()
        with open(output, "w", encoding="utf-8", newline="") as file:
            file.write(text.replace("@MUSL_STRING_FUNCTIONS@", functions))


if __name__ == "__main__":
    main()
