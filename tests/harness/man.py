# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The man page as a reader sees it: rendered by mandoc, in sections."""
import re
import subprocess


def rendered(page):
    """The man page as plain text, its lines joined where roff broke them."""
    text = subprocess.run(["mandoc", "-T", "ascii", page], stdout=subprocess.PIPE,
                          check=True).stdout.decode("ascii")
    return re.sub(r".\x08", "", text)


def section(text, title):
    """The text of one section of a rendered page, up to the next title."""
    found = re.search(r"^%s\n(.*?)^\S" % re.escape(title), text, re.S | re.M)
    if not found:
        raise SystemExit("FAIL: the page has no section %s" % title)
    return found.group(1)
