# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""What a run must give, checked against its case, and the report.

Standard output is compared after the banner byte for byte, and the exit
status. Line ends are part of the bytes: CR LF on Windows and DOS, LF
elsewhere; a stray or missing CR fails the case. On a console, the output is
the rows its screen shows, as the adapter reads them, each ending with CR LF.
The browser page shows its output as text, which is compared with the UTF-8
reading of those bytes. Nothing may go to the standard error.
"""
import os
import re
import signal
import sys
import time
import unittest

from harness import table as cases

BANNER_LINES = 4  # name and version, author, platform and build date, empty line
# The version the banners show: the project's, which ctest hands over.
VERSION = os.environ.get("PROJECT_VERSION", "(PROJECT_VERSION is not set)")
LINE_ENDS = {"Linux": b"\n", "Win32": b"\r\n", "Win64": b"\r\n", "DOS": b"\r\n",
             "Browser": b"\n"}
# Builds that show their output as text, the UTF-8 reading of its bytes: a
# byte that is not part of well-formed UTF-8 shows as U+FFFD, as on a
# terminal. Their output is read as that text, in UTF-8.
SHOWN_AS_TEXT = {"Browser"}


def as_text(data):
    """What a build of SHOWN_AS_TEXT shows of data, in UTF-8."""
    return data.decode("utf-8", "replace").encode("utf-8")


class Result:
    """What one run handed back. out is None where the output cannot be
    read back (a full disk, a closed pipe); raw is what reached a console
    before the adapter took out the console's own control sequences."""

    def __init__(self, status, out=b"", errors=b"", raw=None, trace=None, problems=()):
        self.status, self.out, self.errors = status, out, errors
        self.raw = out if raw is None else raw
        self.trace = trace
        self.problems = list(problems)


def split_banner(output, end=b"\n"):
    """Splits off the banner's four lines, each of which must end with end
    (a line with another end shows as a wrong banner line); the rest is
    returned exactly as it came."""
    lines = output.split(end, BANNER_LINES)
    banner = lines[:BANNER_LINES]
    rest = lines[BANNER_LINES] if len(lines) > BANNER_LINES else b""
    return banner, rest


# Each tool's name, as its banner shows it.
TOOL_NAMES = {"ostrel": "Ostrel", "marrick": "Marrick"}
AUTHOR_LINE = "By Pellam."
BUILD_DATE = r"Build Date:[A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d GMT\+01:00"
# A banner's first three lines as regular expressions of text, for either
# tool, any version and any platform (check_banner holds a run's to its build).
BANNER_PATTERNS = (r"(?:%s) v\d+(?:\.\d+)+" % "|".join(TOOL_NAMES.values()),
                   re.escape(AUTHOR_LINE), r"\S+ " + BUILD_DATE)


def check_banner(banner, tool, platform_word):
    name = TOOL_NAMES[tool].encode()
    problems = []
    if len(banner) < BANNER_LINES:
        return ["banner has fewer than four lines: %r" % banner]
    if banner[0] != b"%s v%s" % (name, VERSION.encode()):
        problems.append("first banner line %r" % banner[0])
    if banner[1] != AUTHOR_LINE.encode():
        problems.append("second banner line %r" % banner[1])
    if not re.fullmatch((re.escape(platform_word) + " " + BUILD_DATE).encode(), banner[2]):
        problems.append("third banner line %r" % banner[2])
    if banner[3] != b"":
        problems.append("fourth banner line is not empty")
    return problems


def difference(got, want):
    """got and want side by side; where they are long, around the first
    byte where they differ."""
    if len(got) + len(want) < 1000:
        return "output %r, expected %r" % (got, want)
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return ("output of %d bytes, expected %d; from byte %d: %r, expected %r"
            % (len(got), len(want), at, got[at:at + 80], want[at:at + 80]))


def expected_status(case, way):
    if way == "closed-pipe-sigpipe":
        return -signal.SIGPIPE  # ended by the signal, as any filter is
    return cases.expected_status(case, way)


def check(case, way, result, platform_word, folder_name=""):
    """Problems with one run, as a list of sentences; empty when it passed."""
    problems = list(result.problems)
    if result.status is None:
        return problems or ["no run recorded"]
    want_status = expected_status(case, way)
    if result.status != want_status:
        problems.append("status %d, expected %d" % (result.status, want_status))
    if result.errors:
        problems.append("wrote to standard error: %r" % result.errors[:300])
    end = LINE_ENDS[platform_word]
    lines = cases.expected_lines(case, folder_name)
    if lines is not None and result.out is not None:
        banner, rest = split_banner(result.out, end)
        if "banner" in case:
            want_banner = [cases.text_bytes(line.replace("%VERSION%", VERSION))
                           for line in case["banner"]]
            if banner != want_banner:
                problems.append("banner %r, expected %r" % (banner, want_banner))
        else:
            problems += check_banner(banner, case["tool"], platform_word)
        want = b"".join(line + end for line in lines)
        if platform_word in SHOWN_AS_TEXT:
            want = as_text(want)
        if rest != want:
            problems.append(difference(rest, want))
    if "absent" in case and cases.case_bytes(case, case["absent"]) in result.raw:
        problems.append("%r reached the console as it is: %r" % (case["absent"], result.raw))
    if result.trace is not None:
        problems += trace_problems(result.trace, case)
    return problems


# System calls that change a file through its descriptor, or by its name, and
# that map it; with their names on 32-bit machines, as an emulator's log
# shows them.
WRITING_BY_DESCRIPTOR = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate",
                         "ftruncate64", "fallocate", "fchmod", "fchown", "fchown32", "fsync",
                         "fdatasync", "sync_file_range", "sync_file_range2", "copy_file_range",
                         "sendfile", "sendfile64", "splice", "flock"}
WRITING_BY_NAME = {"truncate", "truncate64", "chmod", "fchmodat", "chown", "chown32", "fchownat",
                   "lchown", "lchown32", "utimensat", "utime", "utimes", "futimesat", "unlink",
                   "unlinkat", "rename", "renameat", "renameat2", "link", "linkat", "creat",
                   "setxattr", "lsetxattr"}
MAPPING = {"mmap", "mmap2"}
# System calls that read a stream, from where the last read ended.
STREAM_READS = ("read", "readv")


def trace_problems(log, case):
    """From the log of a run's system calls: the image is opened once,
    read-only, read with positioned reads only, and nothing writes to it, maps
    it or changes it by its name. The log is strace's, or for a program under
    qemu-user the emulator's own (-strace), which shows the program's calls
    rather than the emulator's: both write a call a line, "name(arguments) =
    result", after the process id (the emulator without spaces after commas)."""
    name = case["args"][0]
    calls = [re.match(r"(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\w+)", line) for line in log.splitlines()]
    problems = []
    opens = [c for c in calls if c and c.group(1) in ("open", "openat") and '"%s"' % name in c.group(2)]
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
        if call in WRITING_BY_DESCRIPTOR and first in descriptors:
            problems.append("%s on the image" % call)
        if call in MAPPING and arguments.split(",")[4].strip() in descriptors:
            problems.append("the image is mapped")
        if call in WRITING_BY_NAME and name in arguments:
            problems.append("%s on the image" % call)
    # A regular file is read at positions (pread), never as a stream (read),
    # which could not seek back.
    reads = [c.group(1) for c in calls
             if c and c.group(1) in STREAM_READS + ("pread64",)
             and c.group(2).split(",")[0] in descriptors]
    if "pread64" not in reads:
        problems.append("the trace shows no positioned read of the image")
    for call in sorted(set(reads) - {"pread64"}):
        problems.append("%s on the image, as on a stream" % call)
    return problems


def run_name(case, how):
    return case["id"] if how == "plain" else "%s [%s]" % (case["id"], how)


class RunCase(unittest.TestCase):
    """One run (or one check) of a runner, as unittest reports a test: by
    its name."""

    def __init__(self, name):
        super().__init__()
        self.name = name

    def runTest(self):  # the run is checked before it is reported
        pass

    def id(self):
        return self.name

    def __str__(self):
        return self.name

    def shortDescription(self):
        return None


class Lines:
    """A stream as unittest's report writes to it: with writeln."""

    def __init__(self, stream):
        self.write, self.flush = stream.write, stream.flush

    def writeln(self, text=""):
        self.write(text + "\n")


class Tally:
    """Reports each run as it is checked, in unittest's own form ("name ...
    ok", "name ... FAIL"), and at the end unittest's summary: each failure
    with its problems, then "Ran N tests" and OK or FAILED. The runs
    themselves happen before (DOSBox runs them all at once); only the
    report is unittest's."""

    def __init__(self):
        self.result = unittest.TextTestResult(Lines(sys.stdout), descriptions=False,
                                              verbosity=2)
        self.started = time.perf_counter()

    @property
    def failed(self):
        return len(self.result.failures)

    def report(self, name, problems):
        test = RunCase(name)
        self.result.startTest(test)
        if problems:
            failure = AssertionError("; ".join(p[:2000] for p in problems))
            self.result.addFailure(test, (AssertionError, failure, None))
        else:
            self.result.addSuccess(test)
        self.result.stopTest(test)
        sys.stdout.flush()

    def skip(self, name, reason):
        test = RunCase(name)
        self.result.startTest(test)
        self.result.addSkip(test, reason)
        self.result.stopTest(test)

    def close(self):
        """Prints the summary as unittest's runner does; returns the exit
        status of the runner."""
        result = self.result
        result.printErrors()
        taken = time.perf_counter() - self.started
        result.stream.writeln(result.separator2)
        result.stream.writeln("Ran %d test%s in %.3fs" % (
            result.testsRun, "" if result.testsRun == 1 else "s", taken))
        result.stream.writeln()
        counts = ["failures=%d" % self.failed] if self.failed else []
        if result.skipped:
            counts.append("skipped=%d" % len(result.skipped))
        result.stream.write("FAILED" if self.failed else "OK")
        result.stream.writeln(" (%s)" % ", ".join(counts) if counts else "")
        result.stream.flush()
        return 1 if self.failed else 0


def check_all(runs, platform_word, tally, folder_name=""):
    """Checks and reports each (case, way, how, result); how names the way
    in the report (a stream's way names the kind of stream)."""
    for case, way, how, result in runs:
        tally.report(run_name(case, how), check(case, way, result, platform_word, folder_name))
