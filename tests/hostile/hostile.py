#!/usr/bin/env python3
"""Hostile layouts, checked end to end on the native ostrel and marrick.

- A table of broken and hostile images: where e_lfanew points, an optional
  header that runs past the end, a cut-short table of 65535 sections,
  overlapping and wrapping ranges, and names that hold terminal escape
  sequences (exact bytes into a pipe, escaped on a terminal).
- File names too long to print in one piece.
- Huge sparse files, which cost no disk: headers just below 2 GiB, a section
  table that would start past 0x7FFFFFFF, e_lfanew from 0x80000000 up with a
  real PE header there, and an image larger than 4 GiB.
- A file the user may not write to: the tools run as an unprivileged user on a
  0444 file, and under strace, which shows the image opened read-only and never
  written to.
- After every run the file is unchanged: same contents, modification and
  change times, size and allocated blocks.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import images  # noqa: E402
from images import dos_header  # noqa: E402

NOT_FOUND = b"Specified fileaddress %s not found in section table."
CUT = b"The file is cutoff in section %d."
NO_PE = b"No PE header found, this is not a PE executable."
CUT_PE = b"The file is cutoff before the first part of the PE header."
SEEK_PE = b"Error during seek to PE header."
SEEK_TABLE = b"Error during seek to section table."


def pe_headers(count, optional_size, sections):
    """PE signature, file header, optional header and section table."""
    return images.pe_headers(count, optional_size,
                             b"".join(images.section_bytes(*s) for s in sections))


def image(lfanew=0x80, optional_size=0xE0, sections=(), count=None, length=None):
    count = len(sections) if count is None else count
    data = dos_header(lfanew).ljust(lfanew, b"\0") + pe_headers(count, optional_size, sections)
    if length is not None:
        data = data[:length].ljust(length, b"\0")
    return data


def pe_inside_dos():
    """The PE header at 0x20, inside the DOS header; the section table starts at
    0x38, so the first section's name holds e_lfanew."""
    data = bytearray(dos_header(0x20)) + bytearray(0x40)
    data[0x20:0x38] = pe_headers(1, 0, [])[:24]
    data[0x38:0x3C] = b"ab\0\0"
    data[0x40:0x50] = struct.pack("<4I", 0x100, 0x1000, 0x200, 0x400)
    return bytes(data)


TEXT = (b".text", 0x200, 0x1000, 0x200, 0x400)
OVERLAP = [
    (b"outer", 0x1000, 0x1000, 0x800, 0x400),
    (b"inner", 0x100, 0x1800, 0x100, 0x600),          # inside outer in both spaces
    (b"top", 0x100, 0xFFFFFF00, 0x100, 0xFFFFFF00),   # ends at 2^32: its end wraps to 0
    (b"wrap", 0x20, 0xFFFFFFF0, 0x20, 0xFFFFFFF0),    # wraps past 0xFFFFFFFF
    (b"low", 0x10, 0, 0x10, 0),
    (b"all", 0xFFFFFFFF, 0, 0xFFFFFFFF, 0),           # every address but 0xFFFFFFFF
]
NAMES = [
    (b"\x1b]0;pwn\x07", 0x10, 0x1000, 0x10, 0x400),   # sets the window title
    (b"a\rb\nc", 0x10, 0x2000, 0x10, 0x600),
    (b"\x1b[31m\x9b\xff", 0x10, 0x3000, 0x10, 0x800),
    (b"\x7f\x01\x1f", 0x10, 0x4000, 0x10, 0xA00),
]
CUT_65535 = [(b"s%d" % i, 0x10, 0x1000 * (i + 1), 0x10, 0x400 + 0x10 * i) for i in range(3)]

# id, image bytes, tool, arguments after the file, status, lines after the banner
TABLE = [
    ("lfanew-0", image(0, length=512), "ostrel", [], 8, [NO_PE]),
    ("lfanew-0-lookup", image(0, length=512), "marrick", ["0"], 8, [NO_PE]),
    ("lfanew-inside-dos", image(4, length=512), "ostrel", [], 8, [NO_PE]),
    ("pe-inside-dos-list", pe_inside_dos(), "ostrel", [], 0, [b"400-5FF Size:200 ab"]),
    ("pe-inside-dos-lookup", pe_inside_dos(), "marrick", ["4FF"], 0, [b"10FF in ab"]),
    ("lfanew-at-end", image(0x200, length=0x200), "ostrel", [], 7, [CUT_PE]),
    ("lfanew-partly-past-end", image(0x1F0, length=0x200), "marrick", ["0"], 7, [CUT_PE]),
    ("lfanew-past-end", image(0x1000, length=0x200), "ostrel", [], 7, [CUT_PE]),
    ("optional-past-end", image(0x80, 0xFFFF, [TEXT], length=0x98), "ostrel", [], 10, [CUT % 0]),
    ("optional-past-end-lookup", image(0x80, 0xFFFF, [TEXT], length=0x98), "marrick", ["400"],
     10, [CUT % 0]),
    ("optional-past-end-no-sections", image(0x80, 0xFFFF, [], length=0x98), "ostrel", [], 0, []),
    ("optional-past-end-no-sections-lookup", image(0x80, 0xFFFF, [], length=0x98), "marrick",
     ["400"], 1, [NOT_FOUND % b"400"]),
    ("65535-cut-list", image(sections=CUT_65535, count=65535), "ostrel", [], 10,
     [b"400-40F Size:10 s0", b"410-41F Size:10 s1", b"420-42F Size:10 s2", CUT % 3]),
    ("65535-cut-match-before-cut", image(sections=CUT_65535, count=65535), "ostrel", ["3008"],
     0, [b"428 in s2"]),
    ("65535-cut-no-match", image(sections=CUT_65535, count=65535), "marrick", ["0"], 10,
     [CUT % 3]),
    ("overlap-list-ostrel", image(sections=OVERLAP), "ostrel", [], 0, [
        b"400-BFF Size:800 outer", b"600-6FF Size:100 inner", b"FFFFFF00-FFFFFFFF Size:100 top",
        b"FFFFFFF0-F Size:20 wrap", b"0-F Size:10 low", b"0-FFFFFFFE Size:FFFFFFFF all"]),
    ("overlap-list-marrick", image(sections=OVERLAP), "marrick", [], 0, [
        b"1000-1FFF Size:1000 outer", b"1800-18FF Size:100 inner", b"FFFFFF00-FFFFFFFF Size:100 top",
        b"FFFFFFF0-F Size:20 wrap", b"0-F Size:10 low", b"0-FFFFFFFE Size:FFFFFFFF all"]),
    ("overlap-first-wins", image(sections=OVERLAP), "ostrel", ["1800"], 0, [b"C00 in outer"]),
    ("overlap-past-raw-data", image(sections=OVERLAP), "ostrel", ["1FFF"], 0, [b"13FF in outer"]),
    ("overlap-one-past-end", image(sections=OVERLAP), "ostrel", ["2000"], 0, [b"2000 in all"]),
    ("range-ending-at-4g-never-matches", image(sections=OVERLAP), "ostrel", ["FFFFFF00"], 0,
     [b"FFFFFF00 in all"]),
    ("wrapping-range-never-matches", image(sections=OVERLAP), "ostrel", ["FFFFFFF5"], 0,
     [b"FFFFFFF5 in all"]),
    ("wrapping-range-low-part", image(sections=OVERLAP), "ostrel", ["5"], 0, [b"5 in low"]),
    ("last-address", image(sections=OVERLAP), "ostrel", ["FFFFFFFF"], 1,
     [NOT_FOUND % b"FFFFFFFF"]),
    ("overlap-marrick-first-wins", image(sections=OVERLAP), "marrick", ["600"], 0,
     [b"1200 in outer"]),
    ("overlap-marrick-one-past", image(sections=OVERLAP), "marrick", ["C00"], 0, [b"C00 in all"]),
    ("overlap-marrick-last", image(sections=OVERLAP), "marrick", ["-1"], 1,
     [NOT_FOUND % b"FFFFFFFF"]),
    ("escape-names-pipe", image(sections=NAMES), "ostrel", [], 0,
     [b"400-40F Size:10 \x1b]0;pwn\x07", b"600-60F Size:10 a\rb\nc",
      b"800-80F Size:10 \x1b[31m\x9b\xff", b"A00-A0F Size:10 \x7f\x01\x1f"]),
    ("escape-names-pipe-lookup", image(sections=NAMES), "marrick", ["601"], 0,
     [b"2001 in a\rb\nc"]),
]

# Runs on a pseudo-terminal: C0 control bytes of names in caret notation, C1
# controls as <XX>.
TERMINAL_TABLE = [
    ("escape-names-terminal", image(sections=NAMES), "ostrel", [], 0,
     [b"400-40F Size:10 ^[]0;pwn^G", b"600-60F Size:10 a^Mb^Jc",
      b"800-80F Size:10 ^[[31m<9B>\xff", b"A00-A0F Size:10 ^?^A^_"]),
    ("escape-names-terminal-lookup", image(sections=NAMES), "marrick", ["401"], 0,
     [b"1001 in ^[]0;pwn^G"]),
]
ACROSS = [(b"s%d" % i, 0x100, 0x1000 * (i + 1), 0x200, 0x200 * i) for i in range(300)]

GIB = 1 << 30
BELOW_2G = 0x7FFFFE00
# (name, file size, {offset: bytes}, runs as (tool, arguments, status, lines))
HUGE = [
    ("headers-below-2g", BELOW_2G + GIB // 4,
     {0: dos_header(BELOW_2G), BELOW_2G: pe_headers(2, 0xE0, [TEXT, (b".data", 0x80, 0x2000, 0x200, 0x600)])},
     [("ostrel", [], 0, [b"400-5FF Size:200 .text", b"600-7FF Size:200 .data"]),
      ("marrick", ["7FF"], 0, [b"21FF in .data"])]),
    # The optional header ends exactly at 0x7FFFFFFF: the table starts there.
    ("table-at-7fffffff", 1 << 31 | 0x100,
     {0: dos_header(0x7FFFFF00), 0x7FFFFF00: pe_headers(1, 0xE7, [TEXT])},
     [("ostrel", [], 0, [b"400-5FF Size:200 .text"]),
      ("ostrel", ["1010"], 0, [b"410 in .text"])]),
    # A table that starts there and runs on for 12000 bytes past 2 GiB.
    ("long-table-across-2g", 1 << 31 | 0x4000,
     {0: dos_header(0x7FFFFF00), 0x7FFFFF00: pe_headers(300, 0xE7, ACROSS)},
     [("marrick", [], 0, [b"%X-%X Size:100 s%d" % (0x1000 * (i + 1), 0x1000 * (i + 1) + 0xFF, i)
                          for i in range(300)]),
      ("ostrel", ["12C010"], 0, [b"25610 in s299"])]),
    ("table-past-7fffffff", 1 << 31 | 0x100,
     {0: dos_header(0x7FFFFF00), 0x7FFFFF00: pe_headers(1, 0xE8, [TEXT])},
     [("ostrel", [], 9, [SEEK_TABLE]), ("marrick", ["400"], 9, [SEEK_TABLE])]),
    ("optional-ffff-past-7fffffff", 1 << 31 | 0x100,
     {0: dos_header(0x7FFFFF00), 0x7FFFFF00: pe_headers(1, 0xFFFF, [TEXT])},
     [("marrick", [], 9, [SEEK_TABLE])]),
    # A real PE header lies at 0x80000000, but e_lfanew is a signed offset.
    ("lfanew-80000000", (1 << 31) + 0x1000,
     {0: dos_header(0x80000000), 1 << 31: pe_headers(1, 0xE0, [TEXT])},
     [("ostrel", [], 6, [SEEK_PE]), ("marrick", ["400"], 6, [SEEK_PE])]),
    ("lfanew-ffffffff", (1 << 31) + 0x1000,
     {0: dos_header(0xFFFFFFFF), 1 << 31: pe_headers(1, 0xE0, [TEXT])},
     [("ostrel", [], 6, [SEEK_PE])]),
    ("larger-than-4g", 5 * GIB,
     {0: image(sections=[TEXT, (b".big", 0x10000, 0x10000, 0xFFFF, 0xFFFF0000)])},
     [("ostrel", [], 0, [b"400-5FF Size:200 .text", b"FFFF0000-FFFFFFFE Size:FFFF .big"]),
      ("ostrel", ["1FFFF"], 0, [b"FFFFFFFF in .big"]),
      ("marrick", ["FFFF0010"], 0, [b"10010 in .big"])]),
]


class Checker:
    def __init__(self, tools, work):
        self.tools = tools
        self.work = work
        self.passed = self.failed = 0

    def report(self, name, problems):
        if problems:
            self.failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            self.passed += 1
            print("ok   %s" % name)

    def run(self, tool, args, cwd=None, prefix=()):
        """Status, standard output and standard error; a run that does not end
        within 30 seconds is killed and shows as status -1."""
        try:
            done = subprocess.run(list(prefix) + [self.tools[tool]] + args, cwd=cwd or self.work,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=30)
        except subprocess.TimeoutExpired:
            return -1, b"", b"(the run did not end)"
        return done.returncode, done.stdout, done.stderr


def fingerprint(path, regions=None):
    """What a write would change: contents (or the given regions of a huge
    file), size, modification and change times, allocated blocks."""
    info = os.stat(path)
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        if regions is None:
            digest.update(f.read())
        else:
            for offset, size in regions:
                f.seek(offset)
                digest.update(f.read(size))
    return (digest.hexdigest(), info.st_size, info.st_mtime_ns, info.st_ctime_ns, info.st_blocks)


def check_output(status, output, errors, want_status, want_lines, tool, platform_word="Linux"):
    end = images.line_end(platform_word)
    banner, rest = images.split_banner(output, end)
    problems = images.check_banner(banner, tool, platform_word)
    want = b"".join(line + end for line in want_lines)
    if status != want_status:
        problems.append("status %d, expected %d" % (status, want_status))
    if rest != want:
        problems.append("output %r, expected %r" % (rest, want))
    if errors:
        problems.append("wrote to standard error: %r" % errors)
    return problems


def write_file(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    # Times in the past, so that a write in the same clock tick would still show.
    os.utime(path, ns=(10**18, 10**18))


def hostile_file_problems(path, data, tool, args, want_status, want_lines, run,
                          platform_word="Linux"):
    """Writes data to path, runs tool on it through run(tool, args), the file
    named by its base name, and returns the problems: a wrong output or
    status, or a file that changed."""
    write_file(path, data)
    before = fingerprint(path)
    status, output, errors = run(tool, [os.path.basename(path)] + args)
    problems = check_output(status, output, errors, want_status, want_lines, tool, platform_word)
    if fingerprint(path) != before:
        problems.append("the file changed")
    return problems


def hostile_table(checker):
    path = os.path.join(checker.work, "hostile.exe")
    for name, data, tool, args, want_status, want_lines in TABLE:
        checker.report(name, hostile_file_problems(path, data, tool, args, want_status,
                                                   want_lines, checker.run))
    for name, data, tool, args, want_status, want_lines in TERMINAL_TABLE:
        path = os.path.join(checker.work, "hostile.exe")
        write_file(path, data)
        before = fingerprint(path)
        status, output = images.run_on_terminal([checker.tools[tool], "hostile.exe"] + args,
                                                checker.work)
        output = output.replace(b"\r\n", b"\n")
        problems = check_output(status, output, b"", want_status, want_lines, tool)
        if fingerprint(path) != before:
            problems.append("the file changed")
        checker.report(name, problems)


def long_file_names(checker):
    """File names longer than a single write's 16-bit count and than the
    output buffer, echoed whole in the open failure. The longest argument
    Linux passes is 128 KiB less its NUL."""
    for size in (20000, 70000, 131071):
        name = "n" * (size - 1) + "e"
        status, output, errors = checker.run("marrick", [name, "400"])
        want = [b"Can't open the file %s." % name.encode()]
        problems = check_output(status, output, errors, 3, want, "marrick")
        checker.report("file-name-%d-bytes" % size, [p[:200] for p in problems])


def huge_file_problems(path, size, regions, runs, run, platform_word="Linux"):
    """Writes a sparse file of size bytes that holds regions ({offset: bytes}),
    runs each of runs on it through run(tool, args), the file named by its
    base name, and returns the problems: a wrong output or status, a file that
    changed, a file that is not sparse. The file is removed at the end."""
    try:
        with open(path, "wb") as f:
            f.truncate(size)
            for offset, data in regions.items():
                f.seek(offset)
                f.write(data)
        os.utime(path, ns=(10**18, 10**18))
        spans = [(offset, len(data)) for offset, data in regions.items()]
        before = fingerprint(path, spans)
        problems = []
        if before[4] * 512 > 16 << 20:
            problems.append("the file is not sparse (%d blocks)" % before[4])
        for tool, args, want_status, want_lines in runs:
            status, output, errors = run(tool, [os.path.basename(path)] + args)
            problems += ["%s %s: %s" % (tool, " ".join(args), p) for p in check_output(
                status, output, errors, want_status, want_lines, tool, platform_word)]
            if fingerprint(path, spans) != before:
                problems.append("%s %s: the file changed" % (tool, " ".join(args)))
        return problems
    finally:
        if os.path.exists(path):
            os.remove(path)


def huge_files(checker):
    path = os.path.join(checker.work, "huge.exe")
    for name, size, regions, runs in HUGE:
        checker.report("huge-" + name, huge_file_problems(path, size, regions, runs, checker.run))


def read_only_file(checker):
    """A 0444 file in a folder anyone can enter. As root, the tools run as the
    unprivileged user nobody, for whom opening it for writing fails."""
    folder = tempfile.mkdtemp(prefix="ostrel-ro-")
    try:
        os.chmod(folder, 0o755)
        path = os.path.join(folder, "ro.exe")
        write_file(path, image(sections=[TEXT]), 0o444)
        before = fingerprint(path)
        prefix = []
        tools = checker.tools
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
            # Copies, in case the build folder is closed to that user.
            tools = {}
            for tool, program in checker.tools.items():
                tools[tool] = os.path.join(folder, tool)
                shutil.copy(program, tools[tool])
                os.chmod(tools[tool], 0o755)
        runner = Checker(tools, folder)
        problems = []
        for tool, args, want_status, want_lines in [
                ("ostrel", [], 0, [b"400-5FF Size:200 .text"]),
                ("ostrel", ["1010"], 0, [b"410 in .text"]),
                ("marrick", ["5FF"], 0, [b"11FF in .text"]),
                ("marrick", ["0"], 1, [NOT_FOUND % b"0"])]:
            status, output, errors = runner.run(tool, [path] + args, prefix=prefix)
            problems += ["%s %s: %s" % (tool, " ".join(args), p) for p in
                         check_output(status, output, errors, want_status, want_lines, tool)]
        if fingerprint(path) != before:
            problems.append("the file changed")
        checker.report("read-only-file%s" % (" as nobody" if prefix else ""), problems)
    finally:
        shutil.rmtree(folder)


# System calls that change a file through its descriptor, or by its name.
WRITING_BY_DESCRIPTOR = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate",
                         "fallocate", "fchmod", "fchown", "fsync", "fdatasync", "sync_file_range",
                         "copy_file_range", "sendfile", "splice", "flock", "mmap"}
WRITING_BY_NAME = {"truncate", "chmod", "fchmodat", "chown", "fchownat", "lchown", "utimensat",
                   "utime", "utimes", "futimesat", "unlink", "unlinkat", "rename", "renameat",
                   "renameat2", "link", "linkat", "creat", "setxattr", "lsetxattr"}


def traced_access(checker):
    """Under strace the image is opened once, read-only, and nothing writes to it."""
    path = os.path.join(checker.work, "traced.exe")
    cut = image(sections=[TEXT], count=2)
    for name, data, tool, args in [
            ("list", image(sections=[TEXT]), "ostrel", []),
            ("lookup", image(sections=[TEXT]), "marrick", ["400"]),
            ("cut-table", cut, "ostrel", []),
            ("bad-signature", image(0, length=512), "marrick", [])]:
        write_file(path, data)
        before = fingerprint(path)
        log = os.path.join(checker.work, "strace.log")
        checker.run(tool, ["traced.exe"] + args,
                    prefix=["strace", "-f", "-qq", "-e", "trace=%file,%desc,mmap", "-o", log])
        with open(log, encoding="latin-1") as f:
            calls = [re.match(r"(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\w+)", line) for line in f]
        problems = []
        opens = [c for c in calls if c and c.group(1) in ("open", "openat") and '"traced.exe"' in c.group(2)]
        if len(opens) != 1:
            problems.append("opened %d times" % len(opens))
        descriptors = set()
        for c in opens:
            flags = set(c.group(2).split(",")[-1].strip().split("|"))
            if "O_RDONLY" not in flags or flags & {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}:
                problems.append("opened with %s" % "|".join(sorted(flags)))
            descriptors.add(c.group(3))
        for c in calls:
            if not c:
                continue
            call, arguments = c.group(1), c.group(2)
            first = arguments.split(",")[0].strip()
            if call in WRITING_BY_DESCRIPTOR and call != "mmap" and first in descriptors:
                problems.append("%s on the image" % call)
            if call == "mmap" and arguments.split(",")[4].strip() in descriptors:
                problems.append("the image is mapped")
            if call in WRITING_BY_NAME and "traced.exe" in arguments:
                problems.append("%s on the image" % call)
        if not calls or not any(c and c.group(1) in ("read", "pread64") and
                                c.group(2).split(",")[0] in descriptors for c in calls):
            problems.append("the trace shows no read of the image")
        if fingerprint(path) != before:
            problems.append("the file changed")
        os.remove(log)
        checker.report("strace-read-only-" + name, problems)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--marrick", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    options.work = os.path.abspath(options.work)
    os.makedirs(options.work, exist_ok=True)
    checker = Checker({"ostrel": os.path.abspath(options.ostrel),
                       "marrick": os.path.abspath(options.marrick)}, options.work)
    hostile_table(checker)
    long_file_names(checker)
    huge_files(checker)
    read_only_file(checker)
    traced_access(checker)
    print("%d passed, %d failed" % (checker.passed, checker.failed))
    return 1 if checker.failed else 0


if __name__ == "__main__":
    sys.exit(main())
