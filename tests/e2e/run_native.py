#!/usr/bin/env python3
"""Runs the native ostrel and marrick on the shared case table, plus the checks
that only the native build can make: the whole banner of a build with a pinned
date, caret notation on a real terminal, and a long listing cut short."""
import argparse
import os
import subprocess
import sys

import images

PINNED_BANNER = (b"%s v0.1\nBy Pellam.\nLinux Build Date:Nov  7 2026 17:30:02 GMT+01:00\n\n")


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

    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
