# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The tools' exit statuses, as the logic names them (translator/statuses.h).

This is the one reader of that table. Each status is a Status, and its name
in capitals is a number of this module: statuses.SUCCESS is 0,
statuses.OUTPUT_FAILED 11, and so on.
"""
import collections
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "translator", "statuses.h")

# kind: "outcome" (no message of its own), "fault" (a whole message), "filled"
# (a message the run fills in between message and message_end) or "start" (the
# DOS programs' start-up, before the logic runs).
Status = collections.namedtuple("Status", "name number kind message message_end")

KINDS = {"OUTCOME": "outcome", "FAULT": "fault", "FILLED": "filled", "START": "start"}
STRING = r'"((?:[^"\\]|\\.)*)"'
ENTRY = re.compile(r"^\s*(OUTCOME|FAULT|FILLED|START)\((\w+), (\d+)(?:, %s)?(?:, %s)?\)\s*\\?$"
                   % (STRING, STRING))


def c_string(text):
    """The text of a C string literal's contents (the escapes it may hold)."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def read(path=HEADER):
    """Every Status of the header's TRANSLATOR_STATUSES, in its order."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    start = source.find("#define TRANSLATOR_STATUSES(")
    if start < 0:
        raise ValueError("%s defines no TRANSLATOR_STATUSES" % path)
    lines = source[start:].split("\n")[1:]
    found = []
    for line in lines:
        match = ENTRY.match(line)
        if not match:
            raise ValueError("%s: not an entry of the statuses: %r" % (path, line))
        macro, name, number, first, second = match.groups()
        wanted = {"OUTCOME": (None, None), "FILLED": ("", "")}.get(macro, ("", None))
        if (first is None) != (wanted[0] is None) or (second is None) != (wanted[1] is None):
            raise ValueError("%s: %s takes other arguments: %r" % (path, macro, line))
        found.append(Status(name, int(number), KINDS[macro],
                            None if first is None else c_string(first),
                            None if second is None else c_string(second)))
        if not line.rstrip().endswith("\\"):
            break
    names = [s.name for s in found]
    numbers = [s.number for s in found]
    if len(set(names)) != len(names) or len(set(numbers)) != len(numbers):
        raise ValueError("%s names a status or a number twice" % path)
    return found


ALL = read()
BY_NUMBER = {s.number: s for s in ALL}
# The statuses a run of the logic ends with, and the highest of them.
LOGIC = [s for s in ALL if s.kind != "start"]
LAST = max(s.number for s in LOGIC)
globals().update({s.name.upper(): s.number for s in ALL})
