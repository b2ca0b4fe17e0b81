#!/usr/bin/python3
"""Runs the 32-bit ostrel.exe and marrick.exe themselves (the deliverables,
not a rebuild) under Wine, in the prefix that "wine32.py prepare" made. Each
part is a test of its own:

- table: the shared case table (tests/e2e/cases.json), then the cases only
  Windows has (tests/win32/cases.json: backslash and drive-letter paths, quoted
  names with a space, a wildcard, a device name), a long listing cut short
  through a pipe and into a file, caret notation and C1 controls on a
  console, images from an anonymous pipe, a FIFO and a named pipe, and output
  into a full disk and a closed pipe;
- hostile: the hostile layouts of tests/hostile/hostile.py, the huge sparse
  files and the 2 GiB edges among them, each file unchanged after the runs;
- images: a sample of the machine's real PE images, listed and looked up, the
  answers worked out from the section table as python3-pefile reads it.

Every run is compared byte for byte, CR LF line ends included, with its exit
status; nothing may go to the standard error.

Runs under Debian's own Python, which has pefile.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("e2e", "hostile", "realimages"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))
import crosscheck  # noqa: E402
import hostile  # noqa: E402
import images  # noqa: E402
import wine32  # noqa: E402

CRLF = b"\r\n"
IMAGE_SAMPLE = 8  # real images besides the project's own programs


def windows_path(path):
    """The Windows name of a host path: Wine maps drive Z: to /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def load_windows_table(folder):
    """The Windows-only cases; %FOLDER% stands for the image folder's Windows
    name. Unlike the shared table, whose strings stand for bytes, the output
    here is text, expected in UTF-8 (a name from the command line is written
    so into a pipe)."""
    with open(os.path.join(HERE, "cases.json"), encoding="utf-8") as f:
        table = json.load(f)
    at = windows_path(folder)
    for case in table["cases"]:
        case["args"] = [arg.replace("%FOLDER%", at) for arg in case["args"]]
        case["stdout"] = [line.replace("%FOLDER%", at).encode("utf-8").decode("latin-1")
                          for line in case["stdout"]]
    return table


def long_path_cases(folder):
    """Paths of over 300 characters, beyond Windows' MAX_PATH of 260: one
    relative and one absolute, and a missing one, which is named as given."""
    deep = "\\".join(["d%02d" % i + "x" * 57 for i in range(5)])  # 5 x 60 characters
    os.makedirs(os.path.join(folder, deep.replace("\\", "/")))
    shutil.copyfile(os.path.join(folder, "basic.exe"),
                    os.path.join(folder, deep.replace("\\", "/"), "basic.exe"))
    relative = deep + "\\basic.exe"
    absolute = windows_path(folder) + "\\" + relative
    missing = deep + "\\missing.exe"
    assert len(relative) > 300
    return [
        {"id": "win-long-relative-path", "tool": "ostrel", "args": [relative, "1010"], "status": 0,
         "stdout": ["410 in .text"]},
        {"id": "win-long-absolute-path", "tool": "marrick", "args": [absolute], "status": 0,
         "stdout": ["1000-11FF Size:200 .text", "2000-207F Size:80 .data",
                    "3000-30FF Size:100 .bss"]},
        {"id": "win-long-path-missing", "tool": "ostrel", "args": [missing], "status": 3,
         "stdout": ["Can't open the file %s." % missing]},
    ]


class Runner:
    def __init__(self, wine, tools, folder, tally, pipe_server=None):
        self.wine, self.tools, self.folder, self.tally = wine, tools, folder, tally
        self.pipe_server = pipe_server

    def run(self, tool, args, stdout=subprocess.PIPE):
        return self.wine.run(self.tools[tool], args, cwd=self.folder, stdout=stdout)

    def case(self, case):
        status, output, errors = self.run(case["tool"], case["args"])
        problems = images.check_case(case, status, output, "Win32")
        if errors:
            problems.append("wrote to standard error: %r" % errors)
        self.tally.report(case["id"], problems)


def table_part(runner):
    folder = runner.folder
    table = images.load_table()
    images.write_fixtures(table, folder)
    windows = load_windows_table(folder)
    for name, original in windows["copies"].items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        shutil.copyfile(os.path.join(folder, original), os.path.join(folder, name))
    for case in table["cases"] + windows["cases"] + long_path_cases(folder):
        runner.case(case)

    # A long listing that ends in a fault arrives whole and in order, both
    # through a pipe and into a file.
    want = images.long_listing(folder, CRLF)

    def check_long(status, output):
        banner, rest = images.split_banner(output, CRLF)
        problems = images.check_banner(banner, "ostrel", "Win32")
        if status != 10:
            problems.append("status %d" % status)
        if rest != want:
            problems.append("%d bytes after the banner, expected %d" % (len(rest), len(want)))
        return problems

    status, output, _ = runner.run("ostrel", ["long.exe"])
    runner.tally.report("win-long-listing-pipe", check_long(status, output))
    listing = os.path.join(folder, "long.txt")
    with open(listing, "wb") as into:
        status, _, _ = runner.run("ostrel", ["long.exe"], stdout=into)
    with open(listing, "rb") as f:
        runner.tally.report("win-long-listing-file", check_long(status, f.read()))

    # On a console, control bytes of names are shown in caret notation. What
    # reaches the terminal passes through Wine's console, which adds control
    # sequences of its own; those are taken out before comparing.
    status, output = runner.wine.run_on_terminal(runner.tools["ostrel"], ["names.exe"], folder)
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", output).replace(b"\r", b"")
    problems = [] if status == 0 else ["status %d" % status]
    if b"\n800-80F Size:10 ^[[2J^?" not in shown or b"\x1b[2J" in output:
        problems.append("got %r" % output)
    runner.tally.report("win-console-carets", problems)
    console_names(runner)
    streams_and_failing_outputs(runner)


def console_names(runner):
    """On a console the file name goes out through the wide API: a name in any
    script shows as it is, whatever the console's code page, and controls in
    it are shown escaped as on every terminal."""
    for name, shown_name in (("нет 文件.exe", "нет 文件.exe"),
                             ("\x1b[31mred\u009b2J.exe", "^[[31mred<C2><9B>2J.exe")):
        status, output = runner.wine.run_on_terminal(runner.tools["ostrel"], [name], runner.folder)
        # Wine's console moves the cursor over blanks instead of writing them.
        shown = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), output)
        shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")
        want = ("\nCan't open the file %s.\n" % shown_name).encode("utf-8")
        problems = [] if status == 3 else ["status %d" % status]
        if want not in shown:
            problems.append("got %r, expected %r in it" % (output, want))
        runner.tally.report("win-console-name-%r" % name, problems)


def streams_and_failing_outputs(runner):
    """C1 controls of names on a console; images from an anonymous pipe and a
    FIFO, both opened by their Unix names, and from a Windows named pipe
    (served by pipe_server.exe), give the file's result; output into a full
    disk or a closed pipe ends a run that would end with 0 with status 11, and
    a fault keeps its status."""
    folder, report = runner.folder, runner.tally.report
    status, output = runner.wine.run_on_terminal(runner.tools["ostrel"], ["c1names.exe"], folder)
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", output).replace(b"\r", b"")
    problems = [] if status == 0 else ["status %d" % status]
    if b"600-60F Size:10 <C2><9B>2J\n800-80F Size:10 <9B>2J<85>\n" not in shown:
        problems.append("got %r" % output)
    report("win-console-c1", problems)

    fifo = os.path.join(folder, "image.fifo")
    os.mkfifo(fifo)
    for tool, args in (("ostrel", ["basic.exe", "1010"]), ("marrick", ["basic.exe"]),
                       ("ostrel", ["zeroe.exe"]), ("ostrel", ["long.exe"])):
        want = runner.run(tool, args)[:2]
        with open(os.path.join(folder, args[0]), "rb") as f:
            data = f.read()
        problems = []
        # Files are opened by the wineserver, so the pipe is named as this
        # process's descriptor of it.
        reader, writer_end = os.pipe()
        writer = images.feed(writer_end, data, max(1, len(data)))
        got = runner.run(tool, [windows_path("/proc/%d/fd/%d" % (os.getpid(), reader))] + args[1:])
        os.close(reader)
        writer.join()
        if got[:2] != want:
            problems.append("pipe: %d %r" % (got[0], got[1][-200:]))
        writer = images.feed(fifo, data, max(1, len(data)))
        got = runner.run(tool, [windows_path(fifo)] + args[1:])
        writer.join()
        if got[:2] != want:
            problems.append("FIFO: %d %r" % (got[0], got[1][-200:]))
        if runner.pipe_server:
            got = runner.wine.run(runner.pipe_server, [args[0], runner.tools[tool]] + args[1:],
                                  folder)
            if got[:2] != want:
                problems.append("named pipe: %d %r" % (got[0], got[1][-200:]))
        report("win-stream-%s-%s" % (tool, "-".join(args)), problems)
    os.unlink(fifo)

    for name, args, want in (("win-full-disk", ["basic.exe"], 11),
                             ("win-full-disk-fault", ["cut.exe"], 10)):
        with open("/dev/full", "wb") as full:
            status, _, _ = runner.run("ostrel", args, stdout=full)
        report(name, [] if status == want else ["status %d, expected %d" % (status, want)])
    reader, writer_end = os.pipe()
    os.close(reader)
    status, _, _ = runner.run("ostrel", ["basic.exe", "1010"], stdout=writer_end)
    os.close(writer_end)
    report("win-closed-pipe", [] if status == 11 else ["status %d, expected 11" % status])


def hostile_part(runner):
    path = os.path.join(runner.folder, "hostile.exe")
    for name, data, tool, args, want_status, want_lines in hostile.TABLE:
        runner.tally.report(name, hostile.hostile_file_problems(
            path, data, tool, args, want_status, want_lines, runner.run, "Win32"))

    # Huge sparse files: they cost no disk, but the 2 GiB edges and a file over
    # 4 GiB go through the Windows file calls.
    path = os.path.join(runner.folder, "huge.exe")
    for name, size, regions, runs in hostile.HUGE:
        runner.tally.report("huge-" + name, hostile.huge_file_problems(
            path, size, regions, runs, runner.run, "Win32"))


def image_sample(tools):
    """The project's Windows programs and an even spread of the machine's real
    PE images, the same on every run of the same machine."""
    found = crosscheck.find_images(None)
    step = max(1, len(found) // IMAGE_SAMPLE)
    return sorted(set(tools.values())) + found[step // 2::step][:IMAGE_SAMPLE]


def images_part(runner):
    for path in image_sample(runner.tools):
        pe = crosscheck.pefile.PE(path, fast_load=True)
        sections = [crosscheck.Section(h) for h in pe.sections]
        pe.close()
        name = windows_path(path)
        problems = []
        for tool in ("ostrel", "marrick"):
            lines = [crosscheck.listing_line(*s.profile(tool)[:2], s.name) for s in sections]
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
                                crosscheck.expected_lookup(sections, tool, address))
            for args, want_status, want_lines in runs:
                status, output, errors = runner.run(tool, [name] + args)
                problems += ["%s %s: %s" % (tool, " ".join(args), p) for p in
                             hostile.check_output(status, output, errors, want_status,
                                                  want_lines, tool, "Win32")]
        runner.tally.report(path, problems)


PARTS = {"table": table_part, "hostile": hostile_part, "images": images_part}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    parser.add_argument("--ostrel", required=True, help="the 32-bit ostrel.exe")
    parser.add_argument("--marrick", required=True, help="the 32-bit marrick.exe")
    parser.add_argument("--pipe-server", help="pipe_server.exe, which serves an image through a "
                        "named pipe")
    parser.add_argument("--wine", required=True, help="the work folder of wine32.py prepare")
    parser.add_argument("--work", required=True, help="a folder of this part's own")
    options = parser.parse_args()
    tools = {"ostrel": os.path.abspath(options.ostrel),
             "marrick": os.path.abspath(options.marrick)}
    folder = os.path.abspath(options.work)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

    wine = wine32.Wine(options.wine)
    if not os.path.isdir(wine.prefix):
        print("no Wine prefix in %s: wine32.py prepare makes it" % options.wine)
        return 1
    # The server that prepare started may have gone if this runs on its own.
    # If it starts again, the first run starts Wine's services again: output to
    # /dev/null, so that they do not hold this runner's pipes.
    wine.keep_server()
    wine32.warm_up(wine, tools["ostrel"], folder)

    started = time.monotonic()
    tally = images.Tally()
    pipe_server = os.path.abspath(options.pipe_server) if options.pipe_server else None
    PARTS[options.part](Runner(wine, tools, folder, tally, pipe_server))
    print("%d runs in %.1f s" % (tally.passed + tally.failed, time.monotonic() - started))
    shutil.rmtree(folder, ignore_errors=True)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
