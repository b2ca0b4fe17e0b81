#!/usr/bin/env python3
"""Runs OSTREL.COM and MARRICK.COM under DOSBox on the shared case table.

One DOSBox start runs every case through a generated batch file: each program's
standard output goes to a file of its own, and its exit status is written to
STATUS.TXT by a chain of "if errorlevel" lines. DOSBox runs headless (dummy SDL
video driver, no sound) with the settings in dosbox.conf, on a plain 386.

A few command lines that only DOS gives meaning to (quotes, the full 126-byte
command tail, a DOS path in capitals) are run as well; each must behave exactly
like a case of the table.

Before the cases, Ostrel lists names.exe on the console and SCREEN.COM copies
the text screen into a file: on the console, control bytes of section names
must show in caret notation, and every line must start in the first column;
c1names.exe is listed the same way before it, and its C1 controls must show
as <XX>.
After them, a listing goes into a small floppy image that cannot hold it: the
write that falls short must end the run with status 11.

Not tested here: the message for too little memory. DOSBox starts every .COM
program with its stack at FFFEh, whatever memory it has left.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

import images

HERE = os.path.dirname(os.path.abspath(__file__))
TAIL_LIMIT = 126  # bytes of command tail DOS hands a program, the leading blank included
SHELL_SPECIAL = '"<>|%'  # characters a batch line cannot pass through to a program
PROGRAMS = {"ostrel": "OSTREL.COM", "marrick": "MARRICK.COM"}
STATUS_FILE = "STATUS.TXT"
SCREEN_FILE = "SCREEN.DAT"
FULL_DISK_STATUS = "FULLDISK.TXT"
FLOPPY = "floppy.img"

# (id, tool, command tail after the program name, id of the table case it must match)
DOS_CASES = [
    ("quoted-name", "ostrel", '"basic.exe" 1010', "lookup-ostrel"),
    ("quoted-blank-address", "ostrel", 'basic.exe " 0x1010"', "lookup-ostrel"),
    ("tab-separator", "ostrel", "basic.exe\t1010", "lookup-ostrel"),
    ("dos-path-capitals", "marrick", "SUB\\INNER.EXE 5FF", "lookup-with-path"),
    # The address fills the tail to its last byte.
    ("tail-126-bytes", "ostrel", "basic.exe " + "1010".rjust(TAIL_LIMIT - len(" basic.exe "), "0"),
     "lookup-ostrel"),
]

# What the console shows for "OSTREL.COM names.exe" after the banner.
CONSOLE_LINES = [b"400-40F Size:10 ABCDEFGH", b"600-60F Size:10", b"800-80F Size:10 ^[[2J^?\xff"]
# c1names.exe on the console: C1 controls as <XX>, well-formed UTF-8 as stored.
C1_SCREEN_FILE = "C1SCREEN.DAT"
C1_CONSOLE_LINES = [b"400-40F Size:10 a b", b"600-60F Size:10 <C2><9B>2J",
                    b"800-80F Size:10 <9B>2J<85>", b"A00-A0F Size:10 \xe6\x97\xa5\xe2\x82\xac",
                    b"C00-C0F Size:10 abcdefg\xc2"]


def dos_tail(args):
    """The command tail for a table case's arguments, or (None, reason)."""
    words = []
    for index, arg in enumerate(args):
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
    """The table case as DOS sees it: a name given with "/" comes back with "\\"."""
    name = case["args"][0] if case["args"] else None
    if not name or "/" not in name:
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


def full_disk_lines():
    """A listing of about 230 KB into the floppy, which holds 156 KB: the write
    that falls short ends a run that would end with 0 with status 11."""
    lines = ["OSTREL.COM wide.exe >A:\\OUT.TXT"]
    for status in (0, 10, 11):
        lines.append("if errorlevel %d if not errorlevel %d echo %d >>%s"
                     % (status, status + 1, status, FULL_DISK_STATUS))
    return lines


def batch_lines(runs):
    """The batch file: the console check, then each run and its status chain."""
    lines = ["@echo off", "cls", "OSTREL.COM c1names.exe", "SCREEN.COM",
             "ren SCREEN.DAT %s" % C1_SCREEN_FILE,
             "cls", "OSTREL.COM names.exe", "SCREEN.COM"]
    for number, (tool, tail) in enumerate(runs, 1):
        # No blank before ">": the tail is exactly what the case gives.
        lines.append("%s%s>O%03d.TXT" % (PROGRAMS[tool], tail, number))
        # Each line is true for one status alone, so it does not matter whether
        # ECHO changes the errorlevel. ">>" even on the false lines: the shell
        # opens the file before it looks at the condition.
        for status in range(11):
            lines.append("if errorlevel %d if not errorlevel %d echo %03d %d >>%s"
                         % (status, status + 1, number, status, STATUS_FILE))
        lines.append("if errorlevel 11 echo %03d 11-255 >>%s" % (number, STATUS_FILE))
    lines += full_disk_lines()
    lines.append("exit")
    return lines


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


def check_console(folder, screen_file=SCREEN_FILE, lines=CONSOLE_LINES):
    path = find_file(folder, screen_file)
    if not path:
        return ["no screen dump"]
    with open(path, "rb") as f:
        screen = f.read()[0::2]  # characters; the attributes in between
    rows = [screen[i:i + 80].rstrip(b" ") for i in range(0, len(screen), 80)]
    problems = images.check_banner(rows[:images.BANNER_LINES], "ostrel", "DOS")
    shown = rows[images.BANNER_LINES:images.BANNER_LINES + len(lines) + 1]
    if shown != lines + [b""]:
        problems.append("screen rows %r" % shown)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True, help="OSTREL.COM")
    parser.add_argument("--marrick", required=True, help="MARRICK.COM")
    parser.add_argument("--screen", required=True, help="SCREEN.COM, the screen dumper")
    parser.add_argument("--work", required=True)
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--timeout", type=float, default=120)
    options = parser.parse_args()

    table = images.load_table()
    by_id = {case["id"]: case for case in table["cases"]}
    shutil.rmtree(options.work, ignore_errors=True)
    images.write_fixtures(table, options.work)
    for tool, path in (("ostrel", options.ostrel), ("marrick", options.marrick),
                       ("screen", options.screen)):
        shutil.copyfile(path, os.path.join(options.work, PROGRAMS.get(tool, "SCREEN.COM")))

    # (id, tool, tail, expected case) for every run; skipped cases are reported.
    runs = []
    skipped = []
    for case in table["cases"]:
        tail, reason = dos_tail(case["args"])
        if tail is None:
            skipped.append((case["id"], reason))
        else:
            runs.append((case["id"], case["tool"], tail, dos_expected(case)))
    for name, tool, tail, like in DOS_CASES:
        assert len(" " + tail) <= TAIL_LIMIT, name
        runs.append((name, tool, " " + tail, dict(by_id[like], tool=tool)))

    with open(os.path.join(options.work, FLOPPY), "wb") as f:
        f.write(floppy_image())
    with open(os.path.join(options.work, "wide.exe"), "wb") as f:
        f.write(images.build_image({"sections": [[".text", "200", "1000", "200", "400"]] * 10000}))
    with open(os.path.join(options.work, "RUN.BAT"), "wb") as f:
        text = "".join(line + "\r\n" for line in batch_lines([(r[1], r[2]) for r in runs]))
        f.write(text.encode("latin-1"))

    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                       HOME=options.work)
    command = [options.dosbox, "-conf", os.path.join(HERE, "dosbox.conf"),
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

    tally = images.Tally()
    report = tally.report

    report("console-carets", check_console(options.work))
    report("console-c1", check_console(options.work, C1_SCREEN_FILE, C1_CONSOLE_LINES))
    path = find_file(options.work, FULL_DISK_STATUS)
    with open(path or os.devnull, "rb") as f:
        found = f.read().split()
    report("full-disk", [] if found == [b"11"] else ["status lines %r, expected 11" % found])
    statuses = read_statuses(options.work)
    for number, (name, tool, tail, case) in enumerate(runs, 1):
        found = statuses.get(number, [])
        output_path = find_file(options.work, "O%03d.TXT" % number)
        if len(found) != 1 or not output_path:
            report(name, ["no run recorded (status lines %r, output file %s)"
                          % (found, "present" if output_path else "missing")])
            continue
        with open(output_path, "rb") as f:
            output = f.read()
        if not found[0].isdigit():
            report(name, ["status %s, expected %d" % (found[0], case["status"])])
            continue
        report(name, images.check_case(case, int(found[0]), output, "DOS"))
    for name, reason in skipped:
        print("skip %s: %s" % (name, reason))

    if tally.failed:
        print("DOSBox said:\n" + log.decode("latin-1", "replace")[-3000:])
    if skipped:
        print("%d skipped" % len(skipped))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
