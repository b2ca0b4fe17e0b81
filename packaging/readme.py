#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Writes the README of a release bundle from the project's README.md: the
parts marked "<!-- bundle: all -->" and "<!-- bundle: <bundle> -->", each up
to "<!-- end bundle -->", in order, under a title. So a bundle's README speaks
of what the bundle holds and of nothing else. A passage of a part marked
"all" that holds for one platform only lies in a part of its own.

Run as: readme.py README.md OUTPUT BUNDLE TITLE PLATFORM_WORD PROMPT LF|CRLF
  (PLATFORM_WORD: the banner's word for the bundle's platform; PROMPT: that
  of the examples' commands)
"""
import re
import sys

if len(sys.argv) != 8 or sys.argv[7] not in ("LF", "CRLF"):
    sys.exit("usage: readme.py README.md OUTPUT BUNDLE TITLE PLATFORM_WORD PROMPT LF|CRLF")
source, output, bundle, title, platform_word, prompt, line_end = sys.argv[1:]
with open(source, encoding="utf-8", newline="") as file:
    readme = file.read()
text = f"# {title}\n"
# Each part begins with its mark's line end.
for match in re.finditer(r"<!-- bundle: (.*?) -->(\n.*?)(<!-- end bundle -->\n|\Z)",
                         readme, re.S):
    tag, block, end = match.groups()
    if not end:
        sys.exit(f"{source}: a bundle part '{tag}' has no end mark")
    if tag in ("all", bundle):
        # A subsection of the project's README is a section of the bundle's,
        # and the examples show the prompt and the banner of this bundle's
        # programs.
        block = block.replace("\n### ", "\n## ").replace("\n$ ", f"\n{prompt} ")
        block = block.replace("Linux Build Date:", f"{platform_word} Build Date:")
        text += block
if line_end == "CRLF":
    text = text.replace("\n", "\r\n")
with open(output, "w", encoding="utf-8", newline="") as file:
    file.write(text)
