# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""What the documents say is what the tools do.

    check_docs.py escapes PAGE TOOL WORK
        Every code point that the tool's man page lists as escaped on a
        terminal is escaped by the tool on a pseudo-terminal, in a section name and in
        the file name, and every other character goes out as it is: all of
        U+0001 to U+FFFF (but the surrogates) and some beyond, and the bytes
        0x80 to 0xFF where they are not part of well-formed UTF-8.
    check_docs.py statuses PAGE DOS-PROGRAM...
        Every exit status of the man page's table is one the case table
        expects, with the message the page gives (status 255, which no case
        can reach, is the DOS programs' own text), and every status the case
        table expects is in the page.
    check_docs.py examples PAGE TOOLS WORK
        The page's examples are what the tools (in the folder TOOLS) print:
        sample.dll and odd.dll are written as TRAPS gives their section
        tables (with a PE32 optional header's image base, 400000), and each
        "$ " line of OUTPUT and TRAPS is run and its output (a tool's after
        the banner) compared; each command of EXAMPLES runs in bash (GNU
        parallel's too), ends with 0 and prints, every line compared as it
        comes (an empty one too), the run on sample.dll that OUTPUT shows
        (the lookup of the address it names, or the listing), whole or
        without its banner; where it takes a whole folder, the lookup's
        answer after each file's name, once per file, and nothing else:
        names with backslashes, %, blanks, quotes, leading dashes and a
        newline.
    check_docs.py status-table PAGE README
        The man page's EXIT STATUS section names every status of the logic's
        table (translator/statuses.h) and no other, each fault with its
        message exactly as the table gives it (the part a run fills in in
        italics), and an end without a message without one; the README's
        exit-status table names every status a run of the logic ends with
        (a row may cover a range, "2 to 10") and no other: the DOS
        start-up's status is the man page's alone.
    check_docs.py readme README VERSION DIST
        The downloads the README names are the ones the build makes in DIST,
        all of them, and every version it states is VERSION, project()'s:
        in the names of downloads and folders, in banners and after
        "version".

Each is one unittest test; each problem it finds is a failing subtest.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import unittest

from harness import check, images, runtime, statuses
from harness.man import rendered, section
from harness import table as cases
from harness.ways import run_on_terminal


# ------------------------------------------------------------------ escapes

def listed_escapes(page):
    """The code points and the lone bytes that the page's TERMINALS section
    lists as escaped on a terminal that reads UTF-8: the paragraphs before
    "Everything else"."""
    text = " ".join(section(rendered(page), "TERMINALS").split())
    listed = text[:text.index("Everything else")]
    points, lone = set(), set()
    for first, last in re.findall(r"U\+([0-9A-F]{4,6})(?: to U\+([0-9A-F]{4,6}))?", listed):
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    for first, last in re.findall(r"[Aa] byte 0x([0-9A-F]{2}) to 0x([0-9A-F]{2})", listed):
        lone.update(range(int(first, 16), int(last, 16) + 1))
    # The examples among them (U+009B, U+202E) lie in the listed ranges.
    if not points or not lone:
        raise SystemExit("FAIL: the page lists no code points or no bytes as escaped")
    return points, lone


def shown(data, escaped):
    """What a terminal must show of data (bytes) when escaped says so."""
    if not escaped:
        return data
    if len(data) == 1 and (data[0] < 0x20 or data[0] == 0x7F):
        return b"^" + bytes([data[0] ^ 0x40])
    return b"".join(b"<%02X>" % byte for byte in data)


def samples(points, lone):
    """(bytes, what the terminal shows) of each character and lone byte tried."""
    tried = [c for c in range(1, 0x10000) if not 0xD800 <= c <= 0xDFFF]
    tried += [0x10000, 0x1F600, 0xE0001, 0x10FFFF]
    found = [(chr(c).encode("utf-8"), c in points) for c in tried]
    # A lone byte from 0x80 up, followed by a letter, is no UTF-8 sequence.
    found += [(bytes([b]), b in lone) for b in range(0x80, 0x100)]
    return [(data, shown(data, escaped)) for data, escaped in found]


def terminal_run(tool, args, cwd):
    status, raw = run_on_terminal([tool] + args, cwd, timeout=120)
    return status, raw.replace(b"\r\n", b"\n").split(b"\n")[4:]


def check_escapes(page, tools, work):
    points, lone = listed_escapes(page)
    tried = samples(points, lone)
    os.makedirs(work, exist_ok=True)
    problems = []
    # Section names: one section per sample, followed by a letter so that a
    # lone byte stays alone; each tool lists them all in one run.
    headers = [images.section_bytes(data + b"x", 0x10, 0x1000 + 0x10 * i, 0x10, 0x400 + 0x10 * i)
               for i, (data, _) in enumerate(tried)]
    image = os.path.join(work, "names.exe")
    with open(image, "wb") as f:
        f.write(images.dos_header(0x40) + images.pe_headers(len(headers), 0, b"".join(headers)))
    for tool in tools:
        status, lines = terminal_run(tool, ["names.exe"], work)
        if status != statuses.SUCCESS:
            problems.append("%s names.exe ended with %d" % (os.path.basename(tool), status))
        for i, (data, want) in enumerate(tried):
            line = lines[i] if i < len(lines) else b"(no line)"
            if not line.endswith(b" " + want + b"x"):
                problems.append("%s: the name %s shows as %r" % (os.path.basename(tool), data.hex(), line))
    # The file name: the samples in a few names of up to 100,000 bytes, each
    # sample between two letters; the file does not exist.
    for tool in tools:
        for start in range(0, len(tried), 20000):
            chunk = tried[start:start + 20000]
            name = b"a" + b"".join(data + b"a" for data, _ in chunk)
            want = b"a" + b"".join(show + b"a" for _, show in chunk)
            status, lines = terminal_run(tool, [name], work)
            cannot_open = statuses.BY_NUMBER[statuses.CANNOT_OPEN]
            message = (cannot_open.message.encode("latin-1") + want
                       + cannot_open.message_end.encode("latin-1"))
            if status != statuses.CANNOT_OPEN or lines[:1] != [message]:
                problems.append("%s: a file name of samples from %s on shows otherwise (status %d)"
                                % (os.path.basename(tool), chunk[0][0].hex(), status))
    return problems, len(tried)


# ----------------------------------------------------------------- statuses

def message_pattern(lines):
    """A message given as roff lines, as a regular expression: its italic
    words (".I address", ".IR name .") stand for any text."""
    pattern = ""
    for line in lines:
        if line.startswith((".I ", ".IR ")):
            pattern += " .+" + re.escape("".join(line.split(" ")[2:]))
        else:
            pattern += (" " if pattern else "") + re.escape(line)
    return "^" + pattern + "$"


def status_entries(page):
    """[(status, its message as roff lines, or None)] of the page's EXIT
    STATUS section, in the page's source: each entry is .TP, .B and the
    status, its meaning, and where it has a message, .br and the message."""
    with open(page, encoding="utf-8") as f:
        source = f.read()
    start = source.index(".SH EXIT STATUS")
    end = source.index(".SH", start + 1)
    entries = []
    for entry in re.split(r"^\.TP\n", source[start:end], flags=re.M)[1:]:
        number = re.match(r"\.B (\d+)\n", entry)
        if not number:
            continue
        lines = None
        if ".br\n" in entry:
            lines = entry.split(".br\n", 1)[1].split(".PP")[0].strip().split("\n")
        entries.append((int(number.group(1)), lines))
    return entries


def page_statuses(page):
    """{status: message or None} of the page's EXIT STATUS section, the
    placeholders (italic words) as regular expressions."""
    return {number: lines and message_pattern(lines) for number, lines in status_entries(page)}


def check_statuses(page, dos_programs):
    listed = page_statuses(page)
    table = cases.load()
    problems = []
    expected = {}
    for case in table["cases"]:
        for label in cases.labels(case):
            status = cases.expected_status(case, cases.way_of(label))
            lines = cases.expected_lines(case) if status == case["status"] else None
            expected.setdefault(status, []).append(lines[-1].decode("latin-1") if lines else None)
    for status, message in sorted(listed.items()):
        if statuses.BY_NUMBER.get(status) and statuses.BY_NUMBER[status].kind == "start":
            for program in dos_programs:
                with open(program, "rb") as f:
                    text = f.read().decode("latin-1")
                if not re.search(message[1:-1], text):
                    problems.append("%s holds no message %s" % (program, message))
            continue
        if status not in expected:
            problems.append("no case of the table ends with status %d" % status)
        elif message and not any(last and re.match(message, last) for last in expected[status]):
            problems.append("no case with status %d prints %s" % (status, message))
    for status in sorted(expected):
        if status not in listed:
            problems.append("the page says nothing of status %d, which the table expects" % status)
    return problems, len(listed)


# ------------------------------------------------------------ status table

# The run's own part of a message, as the status table below writes it.
FILLED_IN = "<...>"


def roff_text(line):
    """A line of roff source as it reads, for the few escapes a message may
    hold."""
    return line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")


def page_status_table(page):
    """{status: [message or None]} of the page's EXIT STATUS section, as the
    source gives each: the lines after .br joined by blanks, an italic word
    (".I address", ".IR name .") as FILLED_IN."""
    found = {}
    for number, lines in status_entries(page):
        message = None
        if lines is not None:
            message = ""
            for line in lines:
                if line.startswith(".I "):
                    message += " " + FILLED_IN
                elif line.startswith(".IR "):
                    message += " " + FILLED_IN + "".join(line.split(" ")[2:])
                else:
                    message += " " + roff_text(line)
            message = message.strip()
        found.setdefault(number, []).append(message)
    return found


def readme_status_rows(readme):
    """[(first, last, the row's text)] of the README's exit-status table: a
    row's first cell is a status or a range ("2 to 10")."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next((i for i, line in enumerate(lines) if re.match(r"\| *Exit status *\|", line)),
                 None)
    if start is None:
        return []
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cell = line.split("|")[1].strip()
        span = re.fullmatch(r"(\d+)(?: to (\d+))?", cell)
        if not span:
            rows.append((None, None, line))
        else:
            rows.append((int(span.group(1)), int(span.group(2) or span.group(1)), line))
    return rows


def table_message(status):
    """The message the page must give for status, or None."""
    if status.kind == "filled":
        return status.message + FILLED_IN + status.message_end
    return status.message


def check_status_table(page, readme):
    problems = []
    table = {s.number: s for s in statuses.ALL}
    on_page = page_status_table(page)
    for number, status in sorted(table.items()):
        if number not in on_page:
            problems.append("the man page says nothing of status %d (%s)" % (number, status.name))
            continue
        if len(on_page[number]) > 1:
            problems.append("the man page names status %d %d times" % (number, len(on_page[number])))
        want, given = table_message(status), on_page[number][0]
        if given != want:
            problems.append("the man page gives status %d (%s) the message %r, the table %r"
                            % (number, status.name, given, want))
    for number in sorted(set(on_page) - set(table)):
        problems.append("the man page names status %d, which the table lacks" % number)

    rows = readme_status_rows(readme)
    if not rows:
        problems.append("the README has no exit-status table")
    covered = {}
    for first, last, line in rows:
        if first is None or last < first:
            problems.append("the README's row %r names no status or range" % line)
            continue
        for number in range(first, last + 1):
            if number in covered:
                problems.append("the README names status %d twice" % number)
            covered[number] = line
            if number not in table:
                problems.append("the README names status %d, which the table lacks" % number)
    for status in statuses.LOGIC:
        if status.number not in covered:
            problems.append("the README's exit-status table says nothing of status %d (%s)"
                            % (status.number, status.name))
    for status in statuses.ALL:
        if status.kind == "start" and status.number in covered:
            problems.append("the README names status %d, which only the DOS start-up gives"
                            % status.number)
    return problems, len(table)


# ----------------------------------------------------------------- examples

def page_images(text):
    """{file name: image layout} of the images that the page's TRAPS section
    describes: sample.dll by its table of section headers, odd.dll as
    sample.dll with one section's raw data pointer changed."""
    traps = section(text, "TRAPS")
    sections = [[name, virtual_size, virtual_address, raw_size, raw_pointer]
                for name, virtual_address, virtual_size, raw_pointer, raw_size
                in re.findall(r"^ +(\.\w+) +([0-9A-F]+) +([0-9A-F]+) +([0-9A-F]+) +([0-9A-F]+) *$",
                              traps, re.M)]
    changed = re.search(r"odd\.dll, which is sample\.dll with the pointer of (\S+) ([0-9A-F]+) "
                        r"instead of ([0-9A-F]+)", " ".join(traps.split()))
    if not sections or not changed:
        raise SystemExit("FAIL: TRAPS gives no section table or no odd.dll")
    odd = [list(header) for header in sections]
    for header in odd:
        if header[0] == changed.group(1) and header[4] == changed.group(3):
            header[4] = changed.group(2)
    return {"sample.dll": {"lfanew": "40", "sections": sections},
            "odd.dll": {"lfanew": "40", "sections": odd}}


def shown_examples(text, title):
    """[(arguments, the lines that follow)] of each "$ " line of a section;
    a line that ends with a backslash is carried on by the next, and a
    command that is not one of the tools is its text, whole, in a list."""
    found = []
    lines = iter(section(text, title).split("\n"))
    for line in lines:
        line = line.strip()
        if line.startswith("$ "):
            command = line[2:]
            while command.endswith("\\"):
                command += "\n" + next(lines).strip()
            args = command.split()
            found.append((args if args[0] in check.TOOL_NAMES else [command], []))
        elif found and line and found[-1][1] is not None:
            found[-1][1].append(line)
        elif found:
            found[-1] = (found[-1][0], found[-1][1] or [])
            found.append(([], None))  # a blank line ends the lines of the last one
    return [(args, lines) for args, lines in found if args]


def commands(text):
    """The commands of the EXAMPLES section: its indented lines, a line that
    ends with | or \\, or within single quotes, carried on by the next."""
    found, current = [], ""
    for line in section(text, "EXAMPLES").split("\n"):
        if not line.startswith(" " * 14):
            current = ""
            continue
        current += line.strip() + "\n"
        if not current.rstrip().endswith(("|", "\\")) and current.count("'") % 2 == 0:
            found.append(current)
            current = ""
    return found


def run_tool(folder, work, args):
    """The lines a "$ " line prints: a tool's after its banner, another
    command's (run by bash) each stripped of its blanks, as the page shows it."""
    if args[0] not in check.TOOL_NAMES:
        run = subprocess.run(["bash", "-c", args[0]], cwd=work, stdout=subprocess.PIPE,
                             check=False)
        return [line.strip() for line in run.stdout.decode("utf-8", "replace").split("\n")[:-1]]
    run = subprocess.run([os.path.join(os.path.abspath(folder), args[0])] + args[1:], cwd=work,
                         stdout=subprocess.PIPE, check=False)
    return run.stdout.decode("utf-8", "replace").split("\n")[check.BANNER_LINES:-1]


# Where the images of the page hold their optional header (lfanew 40 + 24),
# which begins as a PE32 image's, with the image base of a program.
OPTIONAL_HEADER = 0x40 + 24
IMAGE_BASE = 0x400000


# The files of the folder "dir": names with a backslash before a letter that
# echo reads, a printf directive, blanks, quotes, leading dashes, a newline.
FOLDER_FILES = ["dir/sample.dll", "dir/a folder/sample.dll", "dir/x\\cy.dll", "dir/t\\tab.dll",
                "dir/100% %s.dll", "dir/it's \"quoted\".dll", "dir/-n", "dir/--help.dll",
                "dir/new\nline.dll"]


def per_file(output, names):
    """({name: its answer}, what is left) of the output of a command over a
    folder: each file's line is its name, ": " or a tab, and its answer. A
    name may hold a newline, so the names are looked for whole, the longest
    first, each where a line begins."""
    found = {}
    for name in sorted(names, key=len, reverse=True):
        line = re.search(r"(?:^|(?<=\n))%s(?:: |\t)([^\n]*)\n" % re.escape(name), output)
        if line:
            found[name] = line.group(1)
            output = output[:line.start()] + output[line.end():]
    return found, output


def check_examples(page, folder, work):
    text = rendered(page)
    # The folder "dir" of the examples holds sample.dll under names that a
    # shell or printf could take for something else, and in a folder whose
    # name has a blank.
    folder_files = FOLDER_FILES
    shutil.rmtree(os.path.join(work, "dir"), ignore_errors=True)
    os.makedirs(os.path.join(work, "dir", "a folder"))
    for name, layout in page_images(text).items():
        image = bytearray(images.build_image(layout))
        image[OPTIONAL_HEADER:OPTIONAL_HEADER + 2] = b"\x0b\x01"
        image[OPTIONAL_HEADER + 28:OPTIONAL_HEADER + 32] = IMAGE_BASE.to_bytes(4, "little")
        with open(os.path.join(work, name), "wb") as f:
            f.write(image)
    with open(os.path.join(work, "sample.dll"), "rb") as f:
        data = f.read()
    for name in folder_files:
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    with gzip.open(os.path.join(work, "sample.dll.gz"), "wb") as f:
        f.write(data)
    problems, count = [], 0
    shown = {}
    for title in ("OUTPUT", "TRAPS"):
        for args, lines in shown_examples(text, title):
            count += 1
            printed = run_tool(folder, work, args)
            shown[tuple(args)] = lines
            if printed != lines:
                problems.append("%s: %s prints %r, not %r" % (title, " ".join(args), printed, lines))
    # What a command of EXAMPLES prints, every line of it as it comes: a
    # run on sample.dll (a lookup of an address that OUTPUT shows, where the
    # command names that address, or else the listing), whole or without its
    # banner (the lines OUTPUT shows); over a folder, the lookup's answer
    # after each file's name, once per file and nothing else.
    outputs = {tuple(args[2:]): lines for args, lines in shown_examples(text, "OUTPUT")
               if args[1:2] == ["sample.dll"]}
    path = os.path.abspath(folder) + os.pathsep + os.environ.get("PATH", "")
    for command in commands(text):
        count += 1
        run = subprocess.run(["bash", "-c", command], cwd=work, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=dict(os.environ, PATH=path), check=False)
        output = run.stdout.decode("utf-8", "replace")
        lines = output.split("\n")
        lines = lines[:-1] if lines[-1:] == [""] else lines + ["(no line end)"]
        tool = re.search(r"\b(ostrel|marrick)\b", command)
        looked_up = [key for key in outputs if key and tool and re.search(
            r"(?<![\w.])%s(?![\w.])" % re.escape(key[0]), command)]
        key = looked_up[0] if looked_up else ()
        wrong = []
        if " dir " in command:
            # A command over the folder answers once for each of its files,
            # in a line after its name, and prints nothing else.
            named, rest = per_file(output, folder_files)
            wrong = ["%r: %r" % (name, answer) for name, answer in sorted(named.items())
                     if [answer] != outputs.get(key)]
            wrong += ["no line for %r" % name for name in folder_files if name not in named]
            if rest:
                wrong.append("besides the files' lines: %r" % rest)
        elif not tool or key not in outputs:
            wrong = ["no run of a tool on sample.dll that OUTPUT shows"]
        else:
            banner = subprocess.run([os.path.join(os.path.abspath(folder), tool.group(1))],
                                    stdout=subprocess.PIPE, check=False).stdout.decode(
                                        "utf-8", "replace").split("\n")[:check.BANNER_LINES]
            if lines not in (banner + outputs[key], outputs[key]):
                wrong = ["not %r, whole or without its banner" % (banner + outputs[key])]
        if run.returncode != 0 or not lines or wrong:
            problems.append("EXAMPLES: %s ends with %d and prints %r: %s%s"
                            % (" ".join(command.split()), run.returncode, lines,
                               "; ".join(wrong), run.stderr.decode("utf-8", "replace")[-300:]))
    return problems, count


# ------------------------------------------------------------------- README

# The tools' downloads, and the library's and the Python module's Debian
# packages.
DOWNLOAD = re.compile(r"(?:ostrel-marrick[-_]|\b(?:libostrelmarrick(?:0|-dev)|python3-ostrelmarrick)_)"
                      r"[0-9A-Za-z.~+_-]*?\.(?:deb|rpm|pkg\.tar\.zst|tar\.gz|zip|html)")
# Where the README states a version: a download's or a folder's name
# ("ostrel-marrick_0.1_amd64.deb", "libostrelmarrick-dev_0.1_amd64.deb",
# "ostrel-marrick-0.1-linux-x86_64"), a banner ("Ostrel v0.1") and the word
# itself ("version 0.1").
VERSIONED = re.compile(r"(?:\bostrel-marrick[-_]|\blibostrelmarrick(?:0|-dev)_|\bv|\b[Vv]ersion )"
                       r"(\d+(?:\.\d+)+)")


def check_readme(readme, version, dist):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    named = set(DOWNLOAD.findall(text))
    made = {name for name in os.listdir(dist) if DOWNLOAD.fullmatch(name)}
    problems = ["the README names %s, which the build does not make" % name
                for name in sorted(named - made)]
    problems += ["the README does not name %s, which the build makes" % name
                 for name in sorted(made - named)]
    # Each version stated, so that a release cannot leave one behind.
    stated = [(text.count("\n", 0, found.start()) + 1, found.group(1))
              for found in VERSIONED.finditer(text)]
    if not stated:
        problems.append("the README states no version")
    problems += ["README line %d states version %s, not %s" % (line, found, version)
                 for line, found in stated if found != version]
    return problems, len(named) + len(stated)


CHECKS = {"escapes": (check_escapes, lambda argv: (argv[1], argv[2:-1], argv[-1])),
          "statuses": (check_statuses, lambda argv: (argv[1], argv[2:])),
          "status-table": (check_status_table, lambda argv: argv[1:3]),
          "examples": (check_examples, lambda argv: argv[1:4]),
          "readme": (check_readme, lambda argv: argv[1:4])}
SHOWN = 50  # problems reported one by one; the rest are counted


class DocumentCheck(unittest.TestCase):
    """The check main was asked for: each problem a failing subtest."""
    argv = None

    def test_document(self):
        check, arguments = CHECKS[self.argv[0]]
        problems, count = check(*arguments(self.argv))
        print("%s: %d checked" % (self.argv[0], count), file=sys.stderr)
        for problem in problems[:SHOWN]:
            with self.subTest(problem[:120]):
                self.fail(problem)
        if len(problems) > SHOWN:
            with self.subTest("the rest"):
                self.fail("... and %d more" % (len(problems) - SHOWN))


# The programs that each check runs, besides the tools, with their Debian
# packages: the page is read as mandoc renders it.
NEEDS = {"escapes": {"mandoc": "mandoc"},
         "examples": {"mandoc": "mandoc", "parallel": "parallel"}}


def main(argv):
    if not argv or argv[0] not in CHECKS:
        raise SystemExit("check_docs.py %s ..." % "|".join(CHECKS))
    lacking = runtime.lacking_tools(NEEDS.get(argv[0], {}))
    if lacking:
        print(runtime.missing_tools("docs.%s" % argv[0], [tool for tool, _ in lacking],
                                    [package for _, package in lacking]))
        return runtime.MISSING
    DocumentCheck.argv = argv
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(DocumentCheck)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
