#!/usr/bin/env python3
"""Runs the 64-bit twin of the Windows programs under wine64 on the shared case
table, plus cases only Windows has: backslash paths, a drive-letter path, names
with a space (quoted on the Windows command line), a wildcard, a device name,
output into a file as well as a pipe, and caret notation on a console.

The twin is built from the very same sources as the 32-bit ostrel.exe and
marrick.exe, which this machine cannot run. One wineserver is kept alive for
the run in a throwaway prefix under the work folder; each case is one wine
process."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

import images

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def wine_environment(prefix, home):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)  # console programs only: no window, whatever the machine has
    env["HOME"] = home  # wine links the prefix's user folders into the home folder
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No .NET or browser engine set-up, no desktop menu entries.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    env["WINEARCH"] = "win64"
    return env


class Wine:
    """A throwaway prefix and home in the work folder, and one wineserver for
    the run; the prefix (some 700 MB of copied DLLs) is removed at the end."""

    def __init__(self, work, folder):
        self.folder = folder
        self.prefix = os.path.join(work, "prefix")
        home = os.path.join(work, "home")
        for path in (self.prefix, home):
            if os.path.exists(path):
                shutil.rmtree(path)
            os.makedirs(path)
        self.env = wine_environment(self.prefix, home)

    def __enter__(self):
        subprocess.run([WINESERVER, "-p"], env=self.env, check=True)
        # The first start makes the prefix; its chatter goes here, not into a case.
        subprocess.run([WINE, "wineboot", "--init"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return self

    def __exit__(self, *_):
        subprocess.run([WINESERVER, "-k"], env=self.env)
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=60)
        shutil.rmtree(self.prefix, ignore_errors=True)

    def run(self, program, args, stdout=subprocess.PIPE):
        done = subprocess.run([WINE, program] + args, cwd=self.folder, env=self.env,
                              stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def run_on_terminal(self, program, args):
        """Runs with the standard output on a pseudo-terminal, which wine turns
        into a console; returns the status and what reached the terminal."""
        return images.run_on_terminal([WINE, program] + args, self.folder, self.env)


def windows_cases(folder):
    """Cases only the Windows programs have, in the table's form."""
    basic_at = "Z:" + os.path.join(folder, "basic.exe").replace("/", "\\")
    return [
        {"id": "win-backslash-path", "tool": "ostrel", "args": ["sub\\inner.exe"], "status": 0,
         "stdout": ["400-5FF Size:200 .text"]},
        {"id": "win-backslash-path-lookup", "tool": "marrick", "args": ["sub\\inner.exe", "410"],
         "status": 0, "stdout": ["1010 in .text"]},
        {"id": "win-dot-backslash", "tool": "ostrel", "args": [".\\sub\\..\\basic.exe", "1010"],
         "status": 0, "stdout": ["410 in .text"]},
        {"id": "win-drive-letter", "tool": "ostrel", "args": [basic_at, "2000"], "status": 0,
         "stdout": ["600 in .data"]},
        {"id": "win-missing-in-folder", "tool": "ostrel", "args": ["sub\\nofile.exe"],
         "status": 3, "stdout": ["Can't open the file sub\\nofile.exe."]},
        {"id": "win-missing-folder", "tool": "marrick", "args": ["nodir\\basic.exe", "400"],
         "status": 3, "stdout": ["Can't open the file nodir\\basic.exe."]},
        {"id": "win-directory-backslash", "tool": "marrick", "args": ["adir\\"], "status": 3,
         "stdout": ["Can't open the file adir\\."]},
        {"id": "win-quoted-space", "tool": "ostrel", "args": ["my image.exe", "1010"],
         "status": 0, "stdout": ["410 in .text"]},
        {"id": "win-quoted-space-list", "tool": "marrick", "args": ["my image.exe"], "status": 0,
         "stdout": ["1000-11FF Size:200 .text", "2000-207F Size:80 .data",
                    "3000-30FF Size:100 .bss"]},
        {"id": "win-quoted-space-missing", "tool": "ostrel", "args": ["no such.exe", "0"],
         "status": 3, "stdout": ["Can't open the file no such.exe."]},
        # The name is taken as given: the C runtime does not expand wildcards.
        {"id": "win-wildcard-not-expanded", "tool": "ostrel", "args": ["b*.exe"], "status": 3,
         "stdout": ["Can't open the file b*.exe."]},
        # A device opens but is not a file: nothing to read.
        {"id": "win-device-nul", "tool": "ostrel", "args": ["NUL"], "status": 4,
         "stdout": ["The file is too small."]},
    ]


def streams_and_failing_outputs(wine, tools, folder, report, pipe_server=None):
    """Images from an anonymous pipe and a FIFO, both opened by their Unix
    names, and from a Windows named pipe (served by pipe_server), give the
    file's result; output into a full disk or a closed pipe ends
    a run that would end with 0 with status 11, and a fault keeps its status."""
    def run(tool, args, stdin, stdout):
        done = subprocess.run([WINE, tools[tool]] + args, cwd=folder, env=wine.env, stdin=stdin,
                              stdout=stdout, stderr=subprocess.DEVNULL, timeout=60)
        return done.returncode, done.stdout

    fifo = os.path.join(folder, "image.fifo")
    os.mkfifo(fifo)
    for tool, args in (("ostrel", ["basic.exe", "1010"]), ("marrick", ["basic.exe"]),
                       ("ostrel", ["zeroe.exe"]), ("ostrel", ["long.exe"])):
        want = run(tool, args, subprocess.DEVNULL, subprocess.PIPE)

        def feed(into):
            with open(into, "wb") as f, open(os.path.join(folder, args[0]), "rb") as image:
                try:
                    f.write(image.read())
                except BrokenPipeError:
                    pass
        problems = []
        reader, writer_end = os.pipe()
        writer = threading.Thread(target=feed, args=(writer_end,))
        writer.start()
        # Files are opened by the wineserver, so the pipe is named as this
        # process's descriptor of it.
        got = run(tool, ["Z:\\proc\\%d\\fd\\%d" % (os.getpid(), reader)] + args[1:],
                  subprocess.DEVNULL, subprocess.PIPE)
        os.close(reader)
        writer.join()
        if got != want:
            problems.append("pipe: %d %r" % (got[0], got[1][-200:]))
        writer = threading.Thread(target=feed, args=(fifo,))
        writer.start()
        got = run(tool, ["Z:" + fifo.replace("/", "\\")] + args[1:], subprocess.DEVNULL,
                  subprocess.PIPE)
        writer.join()
        if got != want:
            problems.append("FIFO: %d %r" % (got[0], got[1][-200:]))
        if pipe_server:
            done = subprocess.run([WINE, os.path.abspath(pipe_server), args[0], tools[tool]] + args[1:],
                                  cwd=folder, env=wine.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
            if (done.returncode, done.stdout) != want:
                problems.append("named pipe: %d %r" % (done.returncode, done.stdout[-200:]))
        report("win-stream-%s-%s" % (tool, "-".join(args)), problems)
    os.unlink(fifo)

    # On a console, C1 controls of names show as <XX>; what wine's console
    # makes of the other bytes depends on its code page and is not compared.
    status, output = wine.run_on_terminal(tools["ostrel"], ["c1names.exe"])
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", output).replace(b"\r", b"")
    problems = [] if status == 0 else ["status %d" % status]
    if b"600-60F Size:10 <C2><9B>2J\n800-80F Size:10 <9B>2J<85>\n" not in shown:
        problems.append("got %r" % output)
    report("win-console-c1", problems)

    for name, args, want in (("win-full-disk", ["basic.exe"], 11),
                             ("win-full-disk-fault", ["cut.exe"], 10)):
        with open("/dev/full", "wb") as full:
            status, _ = run("ostrel", args, subprocess.DEVNULL, full)
        report(name, [] if status == want else ["status %d, expected %d" % (status, want)])
    reader, writer_end = os.pipe()
    os.close(reader)
    status, _ = run("ostrel", ["basic.exe", "1010"], subprocess.DEVNULL, writer_end)
    os.close(writer_end)
    report("win-closed-pipe", [] if status == 11 else ["status %d, expected 11" % status])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True, help="the 64-bit twin of ostrel.exe")
    parser.add_argument("--marrick", required=True, help="the 64-bit twin of marrick.exe")
    parser.add_argument("--pipe-server", help="pipe_server.exe, which serves an image through a "
                        "named pipe")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    tools = {"ostrel": os.path.abspath(options.ostrel),
             "marrick": os.path.abspath(options.marrick)}
    work = os.path.abspath(options.work)
    folder = os.path.join(work, "images")
    if os.path.exists(folder):
        shutil.rmtree(folder)

    table = images.load_table()
    images.write_fixtures(table, folder)
    shutil.copyfile(os.path.join(folder, "basic.exe"), os.path.join(folder, "my image.exe"))
    cases = table["cases"] + windows_cases(folder)
    tally = images.Tally()
    report = tally.report

    started = time.monotonic()
    with Wine(work, folder) as wine:
        print("wine prefix ready in %.1f s" % (time.monotonic() - started), flush=True)
        for case in cases:
            status, output, errors = wine.run(tools[case["tool"]], case["args"])
            problems = images.check_case(case, status, output, "Win32")
            if b"\n" in output.replace(b"\r\n", b""):
                problems.append("a line ends without CR LF")
            if errors:
                problems.append("wrote to standard error: %r" % errors)
            report(case["id"], problems)

        # A long listing that ends in a fault arrives whole and in order, both
        # through a pipe and into a file.
        want = images.long_listing(folder)

        def check_long(status, output):
            _, rest = images.split_banner(output)
            problems = [] if status == 10 else ["status %d" % status]
            if rest != want:
                problems.append("%d bytes after the banner, expected %d" % (len(rest), len(want)))
            if output.count(b"\n") != output.count(b"\r\n"):
                problems.append("a line ends without CR LF")
            return problems

        status, output, _ = wine.run(tools["ostrel"], ["long.exe"])
        report("win-long-listing-pipe", check_long(status, output))
        listing = os.path.join(work, "long.txt")
        with open(listing, "wb") as into:
            status, _, _ = wine.run(tools["ostrel"], ["long.exe"], stdout=into)
        with open(listing, "rb") as f:
            report("win-long-listing-file", check_long(status, f.read()))

        # On a console, control bytes of names are shown in caret notation. What
        # reaches the terminal passes through wine's console, which adds its
        # own control sequences; those are taken out before comparing.
        status, output = wine.run_on_terminal(tools["ostrel"], ["names.exe"])
        shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", output).replace(b"\r", b"")
        problems = [] if status == 0 else ["status %d" % status]
        if b"\n800-80F Size:10 ^[[2J^?" not in shown or b"\x1b[2J" in output:
            problems.append("got %r" % output)
        report("win-console-carets", problems)

        streams_and_failing_outputs(wine, tools, folder, report, options.pipe_server)

    print("%d cases under wine in %.1f s" % (tally.passed + tally.failed, time.monotonic() - started))
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
