#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Writes the browser page: platform/browser.html with both tools' modules in
it (base64), each tool's name and summary (targets/tools.cmake, handed over by
the build), the meaning and the message of each exit status from the man
page's table (man/tool.1.in), the licence (LICENSE: its whole text in a
comment at the top; its name and copyright line, as packaging/license.cmake
reads them, where the page shows them), and the Content-Security-Policy's
hashes of its one script and one style, so that nothing else runs in it.

Run as: browser_page.py --template browser.html --man tool.1.in
          --license LICENSE --license-name NAME --copyright-line LINE
          --version VERSION --tool TOOL NAME SUMMARY MODULE [--tool ...]
          --output PAGE
"""
import argparse
import base64
import hashlib
import json
import re
import shlex
import sys


def fail(message):
    sys.exit(f"browser_page.py: {message}")


def roff_text(line):
    """The text of a line of the man page's source: a font macro's arguments
    (.B, .BR, ...) as they print, a word in italics (a name that stands for a
    value, such as i) in braces, and roff's escapes for the minus and the
    backslash as those characters."""
    macro = re.match(r"^\.([BIR][BIR]?) (.*)$", line)
    if macro:
        fonts, words = macro.group(1), shlex.split(macro.group(2))
        shown = [f"{{{word}}}" if fonts[index % len(fonts)] == "I" else word
                 for index, word in enumerate(words)]
        # One font: words apart; alternating fonts: the words run together.
        line = (" " if len(fonts) == 1 else "").join(shown)
    return line.replace("\\-", "-").replace("\\e", "\\")


def status_table(page):
    """Of each entry of the man page's EXIT STATUS table (.TP, .B <status>),
    the text before its message (.br) as a sentence, and the text after it:
    ({status: meaning}, {status: message})."""
    section = re.search(r"\n\.SH EXIT STATUS\n(.*?)(?=\n\.SH )", page, re.S)
    if not section or not section.group(1).startswith(".TP\n"):
        fail("the man page's EXIT STATUS is not a table of .TP entries")
    meanings, messages = {}, {}
    entries = re.split(r"^\.TP\n", section.group(1), flags=re.M)[1:]
    for entry in entries:
        entry = re.split(r"^\.PP$", entry, maxsplit=1, flags=re.M)[0]
        lines = entry.rstrip("\n").split("\n")
        number = re.fullmatch(r"\.B ([0-9]+)", lines[0])
        if not number:
            fail(f"an EXIT STATUS entry starts with {lines[0]!r}, not .B <status>")
        status = int(number.group(1))
        body = lines[1:]
        meaning, message = body, None
        if ".br" in body:
            cut = body.index(".br")
            meaning, message = body[:cut], body[cut + 1:]
        meaning = " ".join(roff_text(line) for line in meaning).strip()
        meanings[status] = re.sub(r"[:.]$", "", meaning) + "."
        if message is not None:
            messages[status] = " ".join(roff_text(line) for line in message).strip()
    if not meanings:
        fail("the man page's EXIT STATUS has no entry")
    return meanings, messages


def js_object_body(table):
    """The entries of a JavaScript object literal, as the page's script holds
    them between its braces."""
    return ", ".join(f"{status}: {json.dumps(text, ensure_ascii=False)}"
                     for status, text in table.items())


def policy_hash(page, element):
    """The policy's source of the text of the page's one <element>."""
    start, end = page.find(f"<{element}>"), page.find(f"</{element}>")
    if start < 0 or end < start:
        fail(f"the page has no <{element}>")
    text = page[start + len(element) + 2:end]
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "sha256-" + base64.b64encode(digest).decode("ascii")


def main():
    parser = argparse.ArgumentParser()
    for option in ("template", "man", "license", "license-name", "copyright-line",
                   "version", "output"):
        parser.add_argument(f"--{option}", required=True)
    parser.add_argument("--tool", nargs=4, action="append", required=True,
                        metavar=("TOOL", "NAME", "SUMMARY", "MODULE"))
    arguments = parser.parse_args()

    with open(arguments.man, encoding="utf-8") as file:
        meanings, messages = status_table(file.read())
    options = ""
    for tool, name, summary, module in arguments.tool:
        with open(module, "rb") as file:
            encoded = base64.b64encode(file.read()).decode("ascii")
        summary = summary.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
        options += (f'<option value="{tool}" data-summary="{summary}"'
                    f' data-module="{encoded}">{name}</option>\n')
    values = {
        "PROJECT_VERSION": arguments.version,
        "LICENSE_NAME": arguments.license_name,
        "COPYRIGHT_LINE": arguments.copyright_line,
        "TOOL_OPTIONS": options,
        "STATUS_MEANINGS": js_object_body(meanings),
        "STATUS_MESSAGES": js_object_body(messages),
    }
    with open(arguments.template, encoding="utf-8") as file:
        page = file.read()

    def value(match):
        if match.group(1) not in values:
            fail(f"the template names @{match.group(1)}@, which nothing fills in")
        return values[match.group(1)]
    page = re.sub(r"@([A-Z_]+)@", value, page)

    # The licence's text, whole, right after the doctype: a page saved alone
    # still carries it.
    with open(arguments.license, encoding="utf-8") as file:
        license_text = file.read()
    doctype = "<!DOCTYPE html>\n"
    if "--" in license_text or not page.startswith(doctype):
        fail('the page starts with its doctype, and the licence holds no "--"')
    page = f"{doctype}<!--\n{license_text}-->\n{page[len(doctype):]}"

    page = page.replace("{{SCRIPT_HASH}}", policy_hash(page, "script"))
    page = page.replace("{{STYLE_HASH}}", policy_hash(page, "style"))
    with open(arguments.output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)


if __name__ == "__main__":
    main()
