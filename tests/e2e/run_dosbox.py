#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs OSTREL.COM and MARRICK.COM under DOSBox on their cases of one part of
the case table (tests/harness/cases.json): every "dos" way.

    run_dosbox.py e2e|hostile --ostrel P --marrick P --screen P --work DIR

One DOSBox start runs every case through a generated batch file: each program's
standard output goes to a file of its own, and its exit status is written to
STATUS.TXT by a chain of "if errorlevel" lines. DOSBox runs headless (dummy SDL
video driver, no sound) with the settings in dosbox.conf, on a plain 386.

A case's arguments become the command tail; a case may give the tail as typed
instead (quotes, the full 126-byte tail, a DOS path in capitals). A case "on
the console" writes to the screen, which SCREEN.COM then copies into a file:
the rows after the banner must show the lines, each from the first column. A
case "into a full disk" writes into a small floppy image that cannot hold its
output. A case "into a device" writes to COM1, a character device that is not
the console: DOSBox's null modem sends what it takes to a TCP port on which the
runner listens. Each such run is followed by a line that marks its end and a
line of padding that pushes the mark out of the serial port's FIFO (DOSBox may
end before the last bytes it holds go out, and the padding is not checked).

Too little memory: DOSBox starts every .COM program with its stack at FFFEh,
whatever memory it has left, where DOS puts it at the top of the memory it
gives the program. So the hostile part runs a copy of each program whose
start-up takes FFFFh for the least stack it needs (the first instruction
after CLD is CMP SP, imm16: FC 81 FC, then the number): the start-up must
say the message of the start-up's status as DOS's "write a string" prints
it, up to its "$", alone, and end with that status.
"""
import argparse
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading

from harness import check, images, loopback, statuses, table
from harness import statuses as statuses_table

HERE = os.path.dirname(os.path.abspath(__file__))
TAIL_LIMIT = 126  # bytes of command tail DOS hands a program, the leading blank included
SHELL_SPECIAL = '"<>|%'  # characters a batch line cannot pass through to a program
PROGRAMS = {"ostrel": "OSTREL.COM", "marrick": "MARRICK.COM"}
STATUS_FILE = "STATUS.TXT"
FLOPPY = "floppy.img"
HIGHEST_ERRORLEVEL = 255  # a DOS program's exit status is one byte
DEVICE = "COM1"
DEVICE_END = "--- end of run %03d ---"
DEVICE_PADDING = "-" * 60
# The start-up's first instructions: CLD, then CMP SP with the least stack the
# program needs (the two bytes after these).
START_CHECK = b"\xfc\x81\xfc"


def starved(image):
    """The program with the least stack it needs made FFFFh, more than DOS
    ever gives; None where the start-up does not begin as START_CHECK."""
    if not image.startswith(START_CHECK):
        return None
    at = len(START_CHECK)
    return image[:at] + b"\xff\xff" + image[at + 2:]


def starved_runs(work, programs):
    """(case, way, tail) of a run of each program (tool: path) with too
    little stack, its copy written into work; and the problems."""
    runs, problems = [], []
    for tool, path in sorted(programs.items()):
        with open(path, "rb") as f:
            image = starved(f.read())
        if image is None:
            problems.append("%s does not begin with CLD and CMP SP, imm16" % path)
            continue
        name = "LOW%s" % PROGRAMS[tool][:5]  # an 8.3 name
        with open(os.path.join(work, name + ".COM"), "wb") as f:
            f.write(image)
        runs.append(({"id": "too-little-memory-%s" % tool, "tool": tool,
                      "program": name + ".COM"}, "plain", ""))
    return runs, problems


def starved_problems(work, number, statuses):
    """What is wrong with run number of a starved program: its output must be
    the start-up's message and a line end, its status the start-up's."""
    [start] = [s for s in statuses_table.ALL if s.kind == "start"]
    want = (start.message + "\r\n").encode("latin-1")
    found = statuses.get(number, [])
    path = find_file(work, "O%03d.TXT" % number)
    printed = None
    if path:
        with open(path, "rb") as f:
            printed = f.read()
    if found != [str(start.number)] or printed != want:
        return ["status %s, output %r; expected status %d, output %r"
                % ("/".join(found) or "none", printed, start.number, want)]
    return []


def dos_tail(case):
    """The command tail of a case, or (None, reason)."""
    if "tail" in case:
        tail = " " + case["tail"]
        if len(tail) > TAIL_LIMIT:
            raise table.TableError("the case %s: a tail of %d bytes, of which DOS takes %d"
                                   % (case["id"], len(tail), TAIL_LIMIT))
        return tail, None
    words = []
    for index, arg in enumerate(case["args"]):
        bad = [c for c in arg if c in SHELL_SPECIAL or ord(c) < 0x20 or ord(c) == 0x7F]
        if bad:
            return None, "argument %r holds %r, which a DOS command line cannot pass" % (arg, bad[0])
        if index == 0:
            arg = arg.replace("/", "\\")  # the file name, with DOS's path separator
        words.append('"%s"' % arg if arg == "" or " " in arg else arg)
    tail = "".join(" " + word for word in words)
    if len(tail) > TAIL_LIMIT:
        return None, "command tail of %d bytes; DOS passes %d" % (len(tail), TAIL_LIMIT)
    return tail, None


def dos_expected(case):
    """The case as DOS sees it: a name given with "/" comes back with "\\"."""
    name = case["args"][0] if case.get("args") else None
    if not name or "/" not in name or "stdout" not in case:
        return case
    dos_name = name.replace("/", "\\")
    stdout = [line.replace(name, dos_name) for line in case["stdout"]]
    return dict(case, stdout=stdout)


def floppy_image():
    """An empty 160 KB FAT12 floppy (one side, 8 sectors of 512 bytes a track):
    313 free clusters of one sector, about 156 KB."""
    boot = bytearray(512)
    boot[0:3] = b"\xeb\x3c\x90"
    boot[3:11] = b"OSTRELFS"
    # bytes a sector, sectors a cluster, reserved sectors, FATs, root entries,
    # sectors, media, sectors a FAT, sectors a track, heads
    boot[11:28] = struct.pack("<HBHBHHBHHH", 512, 1, 1, 2, 64, 320, 0xFE, 1, 8, 1)
    boot[510:512] = b"\x55\xaa"
    fat = b"\xfe\xff\xff".ljust(512, b"\0")
    return bytes(boot) + fat + fat + bytes(512 * (320 - 3))


def errorlevel_tests():
    """(condition, what it says) for each status the programs give (the
    logic's and the start-up's, harness/statuses.py) and for each range of
    those they never give, up to HIGHEST_ERRORLEVEL: a batch file tells
    statuses apart only by "if errorlevel", which is true from its number up."""
    def between(low, high):  # low to high, both included
        if high == HIGHEST_ERRORLEVEL:
            return "if errorlevel %d" % low
        return "if errorlevel %d if not errorlevel %d" % (low, high + 1)
    tests = []
    low = 0
    for number in sorted(statuses.BY_NUMBER):
        if number > low:
            tests.append((between(low, number - 1), "%d-%d" % (low, number - 1)))
        tests.append((between(number, number), "%d" % number))
        low = number + 1
    if low <= HIGHEST_ERRORLEVEL:
        tests.append((between(low, HIGHEST_ERRORLEVEL), "%d-%d" % (low, HIGHEST_ERRORLEVEL)))
    return tests


def batch_lines(runs):
    """The batch file: each run, where its output goes, and its status chain."""
    lines = ["@echo off"]
    for number, (case, way, tail) in enumerate(runs, 1):
        program = case.get("program", PROGRAMS[case["tool"]]) + tail
        # No blank before ">": the tail is exactly what the case gives.
        if way == "console":
            lines += ["cls", program]
        elif way == "full-disk":
            lines += ["if exist A:\\OUT.TXT del A:\\OUT.TXT", program + ">A:\\OUT.TXT"]
        elif way == "device":
            lines.append(program + ">" + DEVICE)
        else:
            lines.append(program + ">O%03d.TXT" % number)
        # Each line is true for one status alone, so it does not matter whether
        # ECHO changes the errorlevel. ">>" even on the false lines: the shell
        # opens the file before it looks at the condition.
        lines += ["%s echo %03d %s >>%s" % (condition, number, said, STATUS_FILE)
                  for condition, said in errorlevel_tests()]
        if way == "console":
            lines += ["SCREEN.COM", "ren SCREEN.DAT S%03d.DAT" % number]
        if way == "device":
            lines += ["echo %s>%s" % (text, DEVICE) for text in (DEVICE_END % number, DEVICE_PADDING)]
    lines.append("exit")
    return lines


class DeviceListener:
    """The far end of DOSBox's null modem on COM1: a TCP port of this machine
    that takes one connection and keeps all it receives."""

    def __init__(self, timeout):
        self.host = loopback.address()
        self.server = socket.socket()
        self.server.bind((self.host, 0))
        self.server.listen(1)
        self.server.settimeout(timeout)
        self.port = self.server.getsockname()[1]
        self.received = b""
        self.problem = None
        self.thread = threading.Thread(target=self.receive)
        self.thread.start()

    def receive(self):
        try:
            connection, _ = self.server.accept()
            with connection:
                while True:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    self.received += chunk
        except OSError as error:
            self.problem = "DOSBox's null modem on %s: %s" % (DEVICE, error)
        finally:
            self.server.close()

    def settings(self):
        """DOSBox settings that connect COM1 to the port, as a file's text."""
        return "[serial]\nserial1=nullmodem server:%s port:%d transparent:1\n" % (self.host, self.port)

    def outputs(self):
        """What each run sent to the device: run number -> bytes."""
        self.thread.join()
        found = {}
        start = 0  # where the run after the last mark began
        for mark in re.finditer(rb"--- end of run (\d{3}) ---\r\n", self.received):
            found[int(mark.group(1))] = self.received[start:mark.start()]
            start = mark.end() + len(DEVICE_PADDING) + 2  # the padding and its line end
        return found


def find_file(folder, name):
    """DOS names are case-blind; returns the host path of name in folder, or None."""
    for entry in os.listdir(folder):
        if entry.upper() == name.upper():
            return os.path.join(folder, entry)
    return None


def read_statuses(folder):
    statuses = {}
    path = find_file(folder, STATUS_FILE)
    if path:
        with open(path, "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                number, status = line.split()
                statuses.setdefault(int(number), []).append(status)
    return statuses


def screen_text(path):
    """The text screen SCREEN.COM copied, as lines: each row without its
    trailing blanks, the empty rows at the bottom left out."""
    with open(path, "rb") as f:
        screen = f.read()[0::2]  # characters; the attributes in between
    rows = [screen[i:i + 80].rstrip(b" ") for i in range(0, len(screen), 80)]
    while rows and not rows[-1]:
        rows.pop()
    return b"".join(row + b"\r\n" for row in rows)


def result(folder, number, way, statuses, device_outputs):
    """What run number handed back."""
    found = statuses.get(number, [])
    if way == "console":
        output_path = find_file(folder, "S%03d.DAT" % number)
    elif way in ("full-disk", "device"):
        output_path = os.devnull
    else:
        output_path = find_file(folder, "O%03d.TXT" % number)
    if len(found) != 1 or not output_path:
        return check.Result(None, problems=["no run recorded (status lines %r, output %s)"
                                            % (found, "present" if output_path else "missing")])
    if not found[0].isdigit():
        return check.Result(None, problems=["status %s" % found[0]])
    if way == "full-disk":
        return check.Result(int(found[0]), None)
    if way == "device":
        if number not in device_outputs:
            return check.Result(None, problems=["nothing arrived from %s" % DEVICE])
        return check.Result(int(found[0]), device_outputs[number])
    if way == "console":
        return check.Result(int(found[0]), screen_text(output_path))
    with open(output_path, "rb") as f:
        return check.Result(int(found[0]), f.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["e2e", "hostile"])
    parser.add_argument("--ostrel", required=True, help="OSTREL.COM")
    parser.add_argument("--marrick", required=True, help="MARRICK.COM")
    parser.add_argument("--screen", required=True, help="SCREEN.COM, the screen dumper")
    parser.add_argument("--work", required=True)
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--timeout", type=float, default=120)
    options = parser.parse_args()

    cases = table.load()
    tally = check.Tally()
    shutil.rmtree(options.work, ignore_errors=True)
    # (case, way, tail) of every run; cases a DOS command line cannot give are reported.
    runs = []
    skipped = []
    for case, way in table.select(cases, options.part, "dos"):
        tail, reason = dos_tail(case)
        if tail is None:
            skipped.append((case["id"], reason))
        else:
            runs.append((dos_expected(case), way, tail))
    for problem in images.write_fixtures(cases, options.work, "dos", [r[0] for r in runs]):
        tally.report("images", [problem])
    for tool, path in (("ostrel", options.ostrel), ("marrick", options.marrick),
                       ("screen", options.screen)):
        shutil.copyfile(path, os.path.join(options.work, PROGRAMS.get(tool, "SCREEN.COM")))
    with open(os.path.join(options.work, FLOPPY), "wb") as f:
        f.write(floppy_image())
    # The hostile part also runs each program with too little memory.
    starved_count = 0
    if options.part == "hostile":
        extra, problems = starved_runs(options.work, {"ostrel": options.ostrel,
                                                      "marrick": options.marrick})
        if problems:
            tally.report("too little memory", problems)
        runs += extra
        starved_count = len(extra)
    checked = len(runs) - starved_count
    with open(os.path.join(options.work, "RUN.BAT"), "wb") as f:
        f.write("".join(line + "\r\n" for line in batch_lines(runs)).encode("latin-1"))

    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                       HOME=options.work)
    settings = ["-conf", os.path.join(HERE, "dosbox.conf")]
    listener = None
    if any(way == "device" for _, way, _ in runs):
        listener = DeviceListener(options.timeout)
        serial = os.path.join(options.work, "serial.conf")
        with open(serial, "w") as f:
            f.write(listener.settings())
        settings += ["-conf", serial]  # over dosbox.conf
    command = [options.dosbox] + settings + [
        "-c", 'mount c "%s"' % os.path.abspath(options.work),
        "-c", 'imgmount a "%s" -t floppy' % os.path.abspath(os.path.join(options.work, FLOPPY)),
        "-c", "c:",
        "-c", "RUN.BAT", "-exit"]
    try:
        done = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=options.timeout)
        log = done.stdout
    except subprocess.TimeoutExpired as expired:
        log = (expired.stdout or b"") + b"\n(DOSBox killed after %g s)" % options.timeout
        print("DOSBox did not finish in %g s: the first case without a status hung it"
              % options.timeout)

    images.remove_sparse(cases, options.work)
    statuses = read_statuses(options.work)
    device_outputs = listener.outputs() if listener else {}
    if listener and listener.problem:
        tally.report("device", [listener.problem])
    check.check_all([(case, way, way, result(options.work, number, way, statuses, device_outputs))
                     for number, (case, way, _) in enumerate(runs[:checked], 1)], "DOS", tally)
    for number, (case, _, _) in enumerate(runs[checked:], checked + 1):
        tally.report(case["id"], starved_problems(options.work, number, statuses))
    for name, reason in skipped:
        tally.skip(name, reason)
    if tally.failed:
        print("DOSBox said:\n" + log.decode("latin-1", "replace")[-3000:])
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
