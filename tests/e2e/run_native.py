#!/usr/bin/env python3
"""Runs the native ostrel and marrick on the shared case table, plus the checks
that only the native build can make: the whole banner of a build with a pinned
date, escaped controls on a real terminal, a long listing cut short, images
from pipes, FIFOs and process substitution, and outputs that fail or stall."""
import argparse
import fcntl
import os
import signal
import subprocess
import sys

import images

# SOURCE_DATE_EPOCH=1794069002 is 16:30:02 UTC, which is 17:30:02 at GMT+01:00.
PINNED_BANNER = (b"%s v0.1\nBy Pellam.\nLinux Build Date:Nov  7 2026 17:30:02 GMT+01:00\n\n")
OUTPUT_FAILED = 11


def run(tool, args, cwd):
    done = subprocess.run([tool] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    return done.returncode, done.stdout, done.stderr


def run_on_terminal(tool, args, cwd):
    status, output = images.run_on_terminal([tool] + args, cwd, timeout=10)
    return status, output.replace(b"\r\n", b"\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--marrick", required=True)
    parser.add_argument("--pinned-ostrel", help="an ostrel built with SOURCE_DATE_EPOCH=1794069002")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    tools = {"ostrel": os.path.abspath(options.ostrel), "marrick": os.path.abspath(options.marrick)}

    table = images.load_table()
    images.write_fixtures(table, options.work)
    tally = images.Tally()
    report = tally.report

    for case in table["cases"]:
        status, output, errors = run(tools[case["tool"]], case["args"], options.work)
        problems = images.check_case(case, status, output, "Linux")
        if errors:
            problems.append("wrote to standard error: %r" % errors)
        report(case["id"], problems)

    if options.pinned_ostrel:
        status, output, _ = run(os.path.abspath(options.pinned_ostrel), [], options.work)
        want = PINNED_BANNER % b"Ostrel" + b"No filename specified.\n"
        report("pinned-banner", [] if (status, output) == (2, want)
               else ["got %d %r" % (status, output)])

    # On a terminal, control bytes of names are shown in caret notation.
    status, output = run_on_terminal(tools["ostrel"], ["names.exe"], options.work)
    _, rest = images.split_banner(output)
    want = b"400-40F Size:10 ABCDEFGH\n600-60F Size:10 \n800-80F Size:10 ^[[2J^?\xff\n"
    report("terminal-carets-list", [] if (status, rest) == (0, want)
           else ["got %d %r" % (status, rest)])
    status, output = run_on_terminal(tools["marrick"], ["names.exe", "801"], options.work)
    _, rest = images.split_banner(output)
    report("terminal-carets-lookup", [] if (status, rest) == (0, b"3001 in ^[[2J^?\xff\n")
           else ["got %d %r" % (status, rest)])

    # A long listing that ends in a fault reaches the pipe whole and in order.
    want = images.long_listing(options.work)
    status, output, _ = run(tools["ostrel"], ["long.exe"], options.work)
    _, rest = images.split_banner(output)
    report("long-listing-cut", [] if (status, rest) == (10, want)
           else ["status %d, %d bytes, expected %d" % (status, len(rest), len(want))])

    stream_cases(tools, table, options.work, report)
    output_cases(tools, options.work, report)
    terminal_escapes(tools, options.work, report)
    return tally.close()


def run_fed(tool, args, data, piece, cwd):
    """Runs with the image given as /dev/stdin, fed through a pipe."""
    reader, writer_end = os.pipe()
    process = subprocess.Popen([tool] + args, cwd=cwd, stdin=reader,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    os.close(reader)
    writer = images.feed(writer_end, data, piece)
    output = process.stdout.read()
    status = process.wait(timeout=30)
    writer.join()
    return status, output


def stream_cases(tools, table, work, report):
    """An image from a pipe, a FIFO or process substitution gives the file's
    result byte for byte: every table case on an image, and images whose PE
    header lies far on or inside the first 64 bytes, or whose table is long."""
    far = images.build_image({"lfanew": "123457", "sections": [[".text", "200", "1000", "200", "400"]]})
    with open(os.path.join(work, "far.exe"), "wb") as f:
        f.write(far)
    runs = [(case["tool"], case["args"]) for case in table["cases"]
            if case["args"] and os.path.isfile(os.path.join(work, case["args"][0]))]
    runs += [("ostrel", ["far.exe"]), ("marrick", ["far.exe", "1010"]), ("ostrel", ["long.exe"])]
    fifo = os.path.join(work, "image.fifo")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    for number, (tool, args) in enumerate(runs):
        with open(os.path.join(work, args[0]), "rb") as f:
            data = f.read()
        want = run(tools[tool], args, work)[:2]
        piece = (1, 7, 4096, 1 << 20)[number % 4]
        problems = []
        got = run_fed(tools[tool], ["/dev/stdin"] + args[1:], data, piece, work)
        if got != want:
            problems.append("pipe in pieces of %d: %d %r" % (piece, got[0], got[1][-200:]))
        writer = images.feed(fifo, data, piece)
        got = run(tools[tool], [fifo] + args[1:], work)[:2]
        writer.join()
        if got != want:
            problems.append("FIFO: %d %r" % (got[0], got[1][-200:]))
        if number % 8 == 0:  # bash's <( ) hands over /dev/fd/N of a pipe
            done = subprocess.run(["bash", "-c", 'exec "$0" <(cat < "$1") "${@:2}"', tools[tool],
                                   args[0]] + args[1:], cwd=work, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
            if (done.returncode, done.stdout) != want:
                problems.append("process substitution: %d %r" % (done.returncode, done.stdout[-200:]))
        report("stream-%s-%s" % (tool, "-".join(args)), problems)
    os.unlink(fifo)


def output_cases(tools, work, report):
    """Output that cannot be written whole ends a run that would end with 0
    with status 11; a fault's status stays. A full pipe of a non-blocking
    output is waited for, and nothing is lost."""
    cases = [("full-disk-list", ["basic.exe"], OUTPUT_FAILED),
             ("full-disk-lookup", ["basic.exe", "1010"], OUTPUT_FAILED),
             ("full-disk-long", ["long.exe"], 10),
             ("full-disk-not-found", ["basic.exe", "9999"], 1),
             ("full-disk-missing", ["nofile.exe"], 3)]
    for name, args, want in cases:
        with open("/dev/full", "wb") as full:
            done = subprocess.run([tools["ostrel"]] + args, cwd=work, stdin=subprocess.DEVNULL,
                                  stdout=full, stderr=subprocess.PIPE, timeout=30)
        problems = [] if done.returncode == want else ["status %d, expected %d" % (done.returncode, want)]
        if done.stderr:
            problems.append("wrote to standard error: %r" % done.stderr)
        report(name, problems)

    # A closed pipe: SIGPIPE ends the run as for any filter; where the parent
    # ignores SIGPIPE, the failed write ends it with status 11.
    for name, ignore, want in (("closed-pipe-sigpipe", False, -signal.SIGPIPE),
                               ("closed-pipe-ignored", True, OUTPUT_FAILED)):
        reader, writer = os.pipe()
        os.close(reader)
        done = subprocess.run([tools["ostrel"], "basic.exe"], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=writer, stderr=subprocess.PIPE, timeout=30,
                              preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
                              if ignore else None)
        os.close(writer)
        report(name, [] if done.returncode == want and not done.stderr
               else ["status %d, expected %d; %r" % (done.returncode, want, done.stderr)])

    # A non-blocking pipe of one page, read a page at a time: the listing of
    # about 700 KB fills it again and again, and must arrive whole.
    want = images.long_listing(work)
    reader, writer = os.pipe()
    fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
    fcntl.fcntl(writer, fcntl.F_SETFL, fcntl.fcntl(writer, fcntl.F_GETFL) | os.O_NONBLOCK)
    process = subprocess.Popen([tools["ostrel"], "long.exe"], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=writer, stderr=subprocess.DEVNULL)
    os.close(writer)
    output = b""
    while True:
        chunk = os.read(reader, 4096)
        if not chunk:
            break
        output += chunk
    os.close(reader)
    status = process.wait(timeout=30)
    _, rest = images.split_banner(output)
    report("non-blocking-pipe", [] if (status, rest) == (10, want)
           else ["status %d, %d bytes, expected %d" % (status, len(rest), len(want))])


def terminal_escapes(tools, work, report):
    """On a terminal, C1 controls show as <XX> per byte, a space and printable
    UTF-8 as they are; the file name of the open failure follows the same rule."""
    status, output = run_on_terminal(tools["ostrel"], ["c1names.exe"], work)
    _, rest = images.split_banner(output)
    want = (b"400-40F Size:10 a b\n600-60F Size:10 <C2><9B>2J\n800-80F Size:10 <9B>2J<85>\n"
            b"A00-A0F Size:10 \xe6\x97\xa5\xe2\x82\xac\nC00-C0F Size:10 abcdefg\xc2\n")
    report("terminal-c1-list", [] if (status, rest) == (0, want) else ["got %d %r" % (status, rest)])
    status, output = run_on_terminal(tools["marrick"], ["c1names.exe", "601"], work)
    _, rest = images.split_banner(output)
    report("terminal-c1-lookup", [] if (status, rest) == (0, b"2001 in <C2><9B>2J\n")
           else ["got %d %r" % (status, rest)])
    for name, shown in ((b"\x1b[31mred.exe", b"^[[31mred.exe"),
                        (b"\xc2\x9b2J \x9b\x7f\xe6\x97\xa5.exe", b"<C2><9B>2J <9B>^?\xe6\x97\xa5.exe")):
        status, output = run_on_terminal(tools["ostrel"], [name], work)
        _, rest = images.split_banner(output)
        want = b"Can't open the file " + shown + b".\n"
        report("terminal-file-name-%r" % shown, [] if (status, rest) == (3, want)
               else ["got %d %r" % (status, rest)])


if __name__ == "__main__":
    sys.exit(main())
