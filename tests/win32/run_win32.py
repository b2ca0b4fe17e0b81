#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs the Windows ostrel.exe and marrick.exe themselves (the deliverables,
not a rebuild) under Wine, in the prefix that "wine32.py prepare" made: the
32-bit ones (--build win32, the default) or the 64-bit ones (--build win64),
each build with its own Wine loader, prefix, pipe_server.exe and banner word.
Each part is a test of its own:

- e2e, hostile: that part of the case table (tests/harness/cases.json), every
  "win32" way; an image "through a stream" comes from an anonymous pipe, a
  FIFO and a Windows named pipe of each type, bytes and messages (served by
  pipe_server.exe);
- images: a sample of the machine's real PE images, listed and looked up, the
  answers worked out from the section table as python3-pefile reads it.

A part of the table may be run in slices (--slice K/N: every Nth run from the
Kth on), each a test of its own, so that ctest -j spreads a part over the
processors and each slice's time limit holds on a busy machine; the N slices
together are the whole part.

Every run is compared byte for byte, CR LF line ends included, with its exit
status; on the console, the rows its screen shows (harness/wine_console.py).
Nothing may go to the standard error.
"""
import argparse
import os
import shutil
import subprocess
import sys

import wine32
from harness import check, images, realimages, runtime, table, ways, wine_console

IMAGE_SAMPLE = 8  # real images besides the project's own programs


def windows_path(path):
    """The Windows name of a host path: Wine maps drive Z: to /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Win32(ways.Host):
    word = "Win32"  # or "Win64": the build's (wine32.WORDS)
    timeout = 60
    # Wine's console wraps its rows at the terminal's width, with the same
    # line end as a line of its own: a console this wide shows every line of
    # the table whole, on one row.
    terminal_columns = 16384
    # A row written after each run on the console, as a prompt would be: it
    # must come on a row of its own after the output, so that the output's
    # last line end shows too (a lost LF leaves the cursor on the last row,
    # which the row after overwrites).
    terminal_after = b"(after the run)\n"

    def __init__(self, tools, folder, table_, wine, pipe_server=None, word="Win32"):
        super().__init__(tools, folder, table_)
        self.wine, self.env, self.pipe_server = wine, wine.env, pipe_server
        self.word = word

    def command(self, tool, args):
        return [self.wine.loader, self.tools[tool]] + args

    def name(self, path):
        return windows_path(path)

    def terminal_text(self, raw):
        """What a console shows, out of Wine's drawing of it, up to the row
        written after the run: where that is not a row of its own after the
        output, it stays, and the comparison shows where it fell."""
        shown = wine_console.shown_text(raw)
        after = self.terminal_after.replace(b"\n", b"\r\n")
        if shown == after or shown.endswith(b"\r\n" + after):
            return shown[:-len(after)]
        return shown

    def pipe_image(self, reader):
        # Files are opened by the wineserver, so the pipe is named as this
        # process's descriptor of it.
        return windows_path("/proc/%d/fd/%d" % (os.getpid(), reader)), subprocess.DEVNULL

    def way_device(self, case, args):
        """Output into a character device that is not the console (NUL, which
        Wine makes of /dev/null): nothing of it can be read back, only the
        status."""
        with open(os.devnull, "wb") as null:
            return [(None, self.run(case["tool"], args, stdout=null))]

    def way_nonblocking_pipe(self, case, args):
        """Output into a pipe of one page left non-blocking (PIPE_NOWAIT) and
        not read for a second: a full pipe takes nothing, and the program
        must wait for it rather than give up."""
        argv = [self.wine.loader, self.pipe_server, "--nowait-output",
                self.tools[case["tool"]]] + args
        return [(None, self.spawn(argv))]

    def more_streams(self, case, args, data):
        """A named pipe in bytes, and one of the message type in messages of
        the case's piece size, read as a stream of bytes all the same."""
        if not self.pipe_server:
            return []
        rest = [args[0], self.tools[case["tool"]]] + args[1:]
        piece = case["piece"]
        loader = self.wine.loader
        return [("named pipe", self.spawn([loader, self.pipe_server] + rest)),
                ("message-type named pipe, messages of %d" % piece,
                 self.spawn([loader, self.pipe_server, "--messages", str(piece)] + rest))]


def table_part(host, part, tally, piece=(1, 1)):
    runs = table.select(host.table, part, "win32")
    number, slices = piece
    runs = runs[number - 1::slices]
    if slices > 1:
        print("slice %d of %d: %d runs" % (number, slices, len(runs)))
    for problem in images.write_fixtures(host.table, host.folder, "win32",
                                         [case for case, _ in runs]):
        tally.report("images", [problem])
    check.check_all(ways.run_all(host, runs), host.word, tally, host.folder_name())
    images.remove_sparse(host.table, host.folder)


def image_sample(tools):
    """The project's Windows programs and an even spread of the machine's real
    PE images, the same on every run of the same machine."""
    found = realimages.find_images(None)
    step = max(1, len(found) // IMAGE_SAMPLE)
    return sorted(set(tools.values())) + found[step // 2::step][:IMAGE_SAMPLE]


def images_part(host, part, tally, piece=(1, 1)):
    import pefile  # python3-pefile: only this part reads section tables itself
    for path in image_sample(host.tools)[piece[0] - 1::piece[1]]:
        pe = pefile.PE(path, fast_load=True)
        sections = [realimages.Section(h) for h in pe.sections]
        pe.close()
        name = windows_path(path)
        problems = []
        for tool in ("ostrel", "marrick"):
            lines = [realimages.listing_line(*s.profile(tool)[:2], s.name) for s in sections]
            runs = [([], 0, lines)]
            # The first byte of the middle section's source range (a match, in
            # the first section that holds it) and the byte one past the last
            # section's (most often none).
            ranges = [s.profile(tool)[2:4] for s in sections]
            ranges = [(start, length) for start, length in ranges
                      if length and start + length <= 0xFFFFFFFF]
            if ranges:
                middle, last = ranges[len(ranges) // 2], ranges[-1]
                for address in (middle[0], last[0] + last[1]):
                    runs.append((["%X" % address],) +
                                realimages.expected_lookup(sections, tool, address))
            for args, want_status, want_lines in runs:
                case = {"tool": tool, "status": want_status,
                        "stdout": [line.decode("latin-1") for line in want_lines]}
                result = host.run(tool, [name] + args)
                problems += ["%s %s: %s" % (tool, " ".join(args), p)
                             for p in check.check(case, "plain", result, host.word)]
        tally.report(path, problems)


PARTS = {"e2e": table_part, "hostile": table_part, "images": images_part}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    parser.add_argument("--build", choices=sorted(wine32.LOADERS), default="win32",
                        help="the Windows build whose programs these are")
    parser.add_argument("--ostrel", required=True, help="the build's ostrel.exe")
    parser.add_argument("--marrick", required=True, help="the build's marrick.exe")
    parser.add_argument("--pipe-server", help="the build's pipe_server.exe, which serves an "
                        "image through a named pipe")
    parser.add_argument("--qemu", help="the qemu-i386 that runs 32-bit Wine (win32)")
    parser.add_argument("--wine", required=True, help="the work folder of wine32.py prepare")
    parser.add_argument("--work", required=True, help="a folder of this part's own")
    parser.add_argument("--slice", default="1/1", help="K/N: the Kth of N slices of the part")
    options = parser.parse_args()
    try:
        piece = tuple(int(n) for n in options.slice.split("/"))
        if len(piece) != 2 or not 1 <= piece[0] <= piece[1]:
            raise ValueError
    except ValueError:
        parser.error("--slice takes K/N, 1 <= K <= N, not %r" % options.slice)
    if options.build == "win32" and not options.qemu:
        parser.error("--qemu is needed for the 32-bit programs")
    missing = wine32.missing_runtime(options.qemu, options.build)
    if missing:
        print(missing)
        return runtime.MISSING
    wine = wine32.Wine(options.wine, options.build)
    if not os.path.isdir(wine.prefix):
        # A user who may not register qemu-i386 gets no prefix: the same skip.
        missing = wine32.missing_privilege() if options.build == "win32" else None
        if missing:
            print(missing)
            return runtime.MISSING
        print("no Wine prefix in %s: wine32.py prepare makes it" % options.wine)
        return 1
    tools = {"ostrel": os.path.abspath(options.ostrel),
             "marrick": os.path.abspath(options.marrick)}
    folder = os.path.abspath(options.work)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

    # The server that prepare started may have gone if this runs on its own.
    # If it starts again, the first run starts Wine's services again: output to
    # /dev/null, so that they do not hold this runner's pipes.
    wine.keep_server()
    wine32.warm_up(wine, tools["ostrel"], folder)

    tally = check.Tally()
    pipe_server = os.path.abspath(options.pipe_server) if options.pipe_server else None
    host = Win32(tools, folder, table.load(), wine, pipe_server, wine32.WORDS[options.build])
    PARTS[options.part](host, options.part, tally, piece)
    shutil.rmtree(folder, ignore_errors=True)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
