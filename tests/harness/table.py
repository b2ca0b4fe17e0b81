# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The one case table (cases.json) and what its cases mean.

A case runs one tool with some arguments and says what comes back:
  id        unique in the table
  why       what the case shows, where its expectation needs a word
  part      "e2e" (default) or "hostile": which test runs it (e2e.native,
            e2e.win32-*, e2e.dosbox, e2e.browser; hostile.native, hostile.win32-*,
            hostile.dosbox, hostile.browser)
  tool      "ostrel" or "marrick"
  args      the arguments; the first names the image
  tail      DOS only, instead of args: the command tail as typed
  status    the exit status: one a run of the logic ends with, by its number
            (translator/statuses.h names each; harness/statuses.py reads it)
  stdout    the lines after the banner, each ending with the platform's line
            end (LF; CR LF on Windows and DOS); or {"generated": name}. On a
            DOS or Windows console: the rows the screen shows, each without
            its trailing blanks (on Windows as text: such a case is utf8)
  banner    the banner's lines, where the whole banner is known (a build with a
            pinned date; %VERSION% stands for the project's version); otherwise
            its form is checked
  absent    text that must not reach the console as it is (before the
            console's own control sequences are taken out)
  piece     the size of the pieces an image is fed in through a pipe or FIFO
  utf8      the strings are text, and the bytes are their UTF-8 (names of any
            script on Windows); otherwise each character stands for a byte 0-255
  name_bytes  %NAME% in args and stdout stands for a file name this long that
            counts on, each number once (long_name)

Where a case runs: plainly (output into a pipe) on every build, native, dos,
win32 and browser, unless it says otherwise with one of
  only      a list of labels: there and nowhere else
  except    platforms taken out of every build (["dos"]: native and win32)
  also      labels added to every build (or to what except leaves)
A case never restates every build (load() rejects one that does). A label
is a platform alone (run plainly) or a platform and a way:
  native-terminal, win32-console, dos-console  on a terminal or console
  native-stream, win32-stream  the image through a pipe and a FIFO (and a
     process substitution natively, a named pipe on Windows)
  native-full-disk, win32-full-disk, dos-full-disk  output into a full disk
  dos-device, win32-device  output into a character device that is not the
     console (COM1 on DOS; NUL on Windows, where only the status is checked)
  native-closed-pipe, win32-closed-pipe  output into a closed pipe (SIGPIPE
     ignored), native-closed-pipe-sigpipe (SIGPIPE as it comes: the
     run ends by that signal); where the output fails, the output is not
     checked, and a status SUCCESS becomes OUTPUT_FAILED (expected_status;
     the statuses are the logic's own, harness/statuses.py)
  native-nonblocking-pipe, win32-nonblocking-pipe  a non-blocking pipe of
     one page (on Windows PIPE_NOWAIT, and left full for a second)
  native-pinned  the build with a pinned date
  native-read-only  a 0444 file, as an unprivileged user
  native-strace  under strace (or an emulator's log of the program's
     system calls): the image is opened once, read-only, and read
     with positioned reads only
  win32-file  output into a file
The browser has one way, plain: the page in headless Chromium, the tool
chosen, the image chosen in its file input (none for a case without
arguments; a folder as it is; a name of which the table has no image or
folder, a file that is gone by the time the page reads it), the address
typed into its field. The page shows the output as a terminal that reads
UTF-8 does, so names as stored in a pipe show there as the native terminal's
cases have them: such cases say except ["browser"], their terminal twins
only [..., "browser"]. Nor can it give an empty name, or more arguments than
an image and an address.
%FOLDER% in args and stdout stands for the image folder as the program names it.

What several cases share is named once, in the table's "values": %KEY% in
any string of the table (an image's name too) stands for the text of that
value, and a string that is %KEY% alone for the value whatever it is (a list
of lines, a section). load() puts them in; a \\ in an image's name (from a
path written as Windows names it) separates folders, as / does. The images
are described in harness/images.py.
"""
import copy
import json
import os
import re

from harness import statuses

HERE = os.path.dirname(os.path.abspath(__file__))
PLATFORMS = ("native", "dos", "win32", "browser")  # every build: where a case runs by default


class TableError(ValueError):
    """The table breaks one of its rules; the message says which."""


def require(condition, message):
    """Raises TableError with message unless condition holds (a check that
    holds however Python runs, -O included)."""
    if not condition:
        raise TableError(message)


# %KEY% in the table's strings: a value, or one of those put in at run time.
PLACEHOLDER = re.compile(r"%([A-Z][A-Z0-9_]*)%")
RUN_TIME = ("FOLDER", "NAME", "VERSION")


def put_in_values(item, values):
    """item with each %KEY% of values put in (see above)."""
    if isinstance(item, list):
        return [put_in_values(x, values) for x in item]
    if isinstance(item, dict):
        return {put_in_values(k, values): put_in_values(v, values) for k, v in item.items()}
    if not isinstance(item, str):
        return item
    alone = PLACEHOLDER.fullmatch(item)
    if alone and alone.group(1) in values:
        return copy.deepcopy(values[alone.group(1)])

    def value(match):
        key = match.group(1)
        if key in RUN_TIME:
            return match.group(0)
        require(isinstance(values.get(key), str), "%%%s%% in %r names no text in the values" % (
            key, item))
        return values[key]
    return PLACEHOLDER.sub(value, item)


def check_where(what, where):
    """Raises TableError unless where (a case, or an image) says where it
    runs as above, without restating every build."""
    for key in ("only", "except", "also"):
        if key in where:
            require(where[key] and isinstance(where[key], list),
                    "%s: %s is a list of labels" % (what, key))
    named = where.get("only", []) + where.get("except", []) + where.get("also", [])
    require(len(set(named)) == len(named), "%s names a label twice" % what)
    for label in named:
        require(label.split("-", 1)[0] in PLATFORMS, "%s: %r names no platform" % (what, label))
    if "only" in where:
        require("except" not in where and "also" not in where,
                "%s: only says where it runs, with no except or also" % what)
        require(not set(PLATFORMS) <= set(where["only"]),
                "%s restates every build in only: say also, or nothing" % what)
    for platform in where.get("except", []):
        require(platform in PLATFORMS, "%s: except takes out platforms, not %r" % (what, platform))
    require(len(where.get("except", [])) < len(PLATFORMS),
            "%s: except takes out every build: say only" % what)
    for label in where.get("also", []):
        require(label not in PLATFORMS, "%s restates %s in also" % (what, label))


def load(path=os.path.join(HERE, "cases.json")):
    """The table, its values put in and each case's and image's place and
    each case's status checked; TableError where it breaks a rule."""
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    values = table.get("values", {})
    for key in values:
        require(PLACEHOLDER.fullmatch("%" + key + "%") and key not in RUN_TIME,
                "no value can be called %s" % key)
    table = put_in_values(table, values)
    table["images"] = {name.replace("\\", "/"): image for name, image in table["images"].items()}
    for name, image in table["images"].items():
        check_where("the image %s" % name, image)
        require("except" not in image and "also" not in image,
                "the image %s: an image is written for every platform, or says only" % name)
    seen = set()
    for case in table["cases"]:
        require(case["id"] not in seen, "two cases are called %s" % case["id"])
        seen.add(case["id"])
        check_where("the case %s" % case["id"], case)
        require(case["status"] in ENDS,
                "the case %s ends with status %r, which no run of the logic gives (%s)"
                % (case["id"], case["status"], ", ".join(str(n) for n in sorted(ENDS))))
    return table


def text_bytes(text):
    """Strings in the table stand for bytes 0-255 (JSON escapes for the rest)."""
    return text.encode("latin-1")


def case_bytes(case, text):
    return text.encode("utf-8") if case.get("utf8") else text_bytes(text)


def labels(case):
    """Where a case runs: a label for each platform and way."""
    if "only" in case:
        return case["only"]
    return [p for p in PLATFORMS if p not in case.get("except", [])] + case.get("also", [])


def way_of(label):
    """The way of a label: "plain" for a platform alone."""
    return label.split("-", 1)[1] if "-" in label else "plain"


def select(table, part, platform):
    """(case, way) of every run of a part on a platform, in table order."""
    runs = []
    for case in table["cases"]:
        if case.get("part", "e2e") != part:
            continue
        for label in labels(case):
            if label.split("-", 1)[0] == platform:
                runs.append((case, way_of(label)))
    return runs


def long_name(length):
    """A file name of length bytes that counts on ("0.1.2.3." and so on), cut
    to length: each number comes once and in order, so that a piece of it
    lost, sent twice or out of order shows."""
    numbers = []
    total = number = 0
    while total < length:
        numbers.append("%d." % number)
        total += len(numbers[-1])
        number += 1
    return "".join(numbers)[:length]


def substitute(case, text, folder_name):
    """The text as bytes (case_bytes), with %NAME% filled in, and %FOLDER% as
    the folder's name in UTF-8, as every platform's runner names a host's
    folder, whatever letters it holds (a build folder may be /tmp/a b/prüfung)."""
    if "name_bytes" in case:
        text = text.replace("%NAME%", long_name(case["name_bytes"]))
    folder = folder_name.encode("utf-8", "surrogateescape")
    return folder.join(case_bytes(case, part) for part in text.split("%FOLDER%"))


def arguments(case, folder_name=""):
    """The case's arguments as bytes."""
    return [substitute(case, arg, folder_name) for arg in case["args"]]


# The statuses a case may expect: those a run of the logic ends with.
ENDS = {s.number for s in statuses.LOGIC}


def expected_status(case, way):
    """A run whose output fails ends with OUTPUT_FAILED where it would end
    with SUCCESS; a fault's status stays."""
    if way in ("full-disk", "closed-pipe") and case["status"] == statuses.SUCCESS:
        return statuses.OUTPUT_FAILED
    return case["status"]


def expected_lines(case, folder_name=""):
    """The lines after the banner, as bytes, or None when not checked."""
    if "stdout" not in case:
        return None
    if isinstance(case["stdout"], dict):
        from harness import images
        name = case["stdout"]["generated"]
        return [text_bytes(line) for line in images.OUTPUTS[name]()]
    return [substitute(case, line, folder_name) for line in case["stdout"]]


def image_name(table, case):
    """The table's image the case opens, or None."""
    args = case.get("args") or case.get("tail", "").replace('"', "").split()[:1]
    if not args:
        return None
    name = args[0].replace("%FOLDER%", "").replace("\\", "/").lstrip("/")
    name = os.path.normpath(name) if name else name
    for known in table["images"]:
        if known.upper() == name.upper():
            return known
    return None
