#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs the native ostrel and marrick on their cases of the case table
(tests/harness/cases.json): every "native" way, and those only this build has:
the whole banner of a build with a pinned date, a non-blocking pipe, a
process substitution among the streams, a read-only file as an unprivileged
user, and the file access as the system calls show it.

    run_native.py e2e|hostile --ostrel P --marrick P [--pinned-ostrel P]
                  [--emulator P] --work DIR

With --emulator (for the programs of another machine, its qemu: qemu-s390x
for those of IBM Z), every program runs through it, in every way: the emulator is the process, and the program's
system calls become its own. Their log then comes from the emulator's
-strace, which shows the calls the program itself makes, not strace's view
of the emulator. Without the emulator, the runner says in one line what
installs it and ends with the status that says so, a failure.
"""
import argparse
import fcntl
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from harness import check, images, runtime, table, ways


class Native(ways.Host):
    word = "Linux"
    closed_pipe_ignores_sigpipe = True  # the parent ignores SIGPIPE: the write fails

    def __init__(self, tools, folder, table_, pinned=None, emulator=None):
        super().__init__(tools, folder, table_)
        self.pinned = pinned
        self.emulator = emulator

    def program(self, path):
        """The command that starts the program at path."""
        return [self.emulator, path] if self.emulator else [path]

    def command(self, tool, args):
        return self.program(self.tools[tool]) + args

    def terminal_text(self, raw):
        return raw.replace(b"\r\n", b"\n")

    def pipe_image(self, reader):
        return "/dev/stdin", reader

    def more_streams(self, case, args, data):
        # bash's <( ) hands over /dev/fd/N of a pipe.
        program = " ".join(shlex.quote(word) for word in self.program(self.tools[case["tool"]]))
        argv = ["bash", "-c", 'exec %s <(cat < "$1") "${@:2}"' % program, "bash"] + args
        return [("process substitution", self.spawn(argv))]

    def way_pinned(self, case, args):
        return [(None, self.spawn(self.program(self.pinned) + args))]

    def way_nonblocking_pipe(self, case, args):
        """A non-blocking pipe of one page, left full for a second and then
        read a page at a time: output that fills it again and again must
        arrive whole, and the program waits for it asleep, not spinning."""
        reader, writer = os.pipe()
        fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
        fcntl.fcntl(writer, fcntl.F_SETFL, fcntl.fcntl(writer, fcntl.F_GETFL) | os.O_NONBLOCK)
        process = subprocess.Popen(self.command(case["tool"], args), cwd=self.folder,
                                   stdin=subprocess.DEVNULL, stdout=writer, stderr=subprocess.PIPE)
        os.close(writer)
        time.sleep(1)
        output = b""
        while True:
            chunk = os.read(reader, 4096)
            if not chunk:
                break
            output += chunk
        os.close(reader)
        errors = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        problems = []
        # A second of waiting that spins would take about a second of CPU;
        # asleep it takes next to none, under an emulator too (its start-up
        # and translation take a few hundredths of a second).
        cpu = usage.ru_utime + usage.ru_stime
        if cpu > 0.25:
            problems.append("%.2f s of CPU while the pipe was full" % cpu)
        return [(None, check.Result(process.returncode, output, errors, problems=problems))]

    def way_read_only(self, case, args):
        """The image as a 0444 file in a folder anyone can enter, named by its
        full path. As root, the tools (and the emulator) run as the
        unprivileged user nobody, for whom opening it for writing fails."""
        folder = tempfile.mkdtemp(prefix="ostrel-ro-")
        try:
            os.chmod(folder, 0o755)
            image = table.image_name(self.table, case)
            layout = images.layout_of(self.table, image)
            path = os.path.join(folder, image)
            images.write_image(path, layout, 0o444)
            before = images.fingerprint(path, layout)
            programs = [p for p in (self.emulator, self.tools[case["tool"]]) if p]
            prefix = []
            if os.geteuid() == 0:
                prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
                # Copies, in case the build folder is closed to that user.
                for at, program in enumerate(programs):
                    programs[at] = os.path.join(folder, os.path.basename(program))
                    shutil.copy(program, programs[at])
                    os.chmod(programs[at], 0o755)
            result = self.spawn(prefix + programs + [path] + args[1:], cwd=folder)
            if images.fingerprint(path, layout) != before:
                result.problems.append("the file changed")
            return [("as nobody" if prefix else None, result)]
        finally:
            shutil.rmtree(folder)

    def way_strace(self, case, args):
        """The program's system calls, in strace's log, or in the emulator's
        (the same form: one call a line, its arguments and its result)."""
        log = os.path.join(self.folder, "strace.log")
        if self.emulator:
            argv = [self.emulator, "-strace", "-D", log, self.tools[case["tool"]]] + args
        else:
            argv = (["strace", "-f", "-qq", "-e", "trace=%file,%desc,mmap", "-o", log]
                    + self.command(case["tool"], args))
        result = self.spawn(argv)
        with open(log, encoding="latin-1") as f:
            result.trace = f.read()
        os.remove(log)
        return [(None, result)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["e2e", "hostile"])
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--marrick", required=True)
    parser.add_argument("--pinned-ostrel", help="an ostrel built with SOURCE_DATE_EPOCH=1794069002")
    parser.add_argument("--emulator", help="runs the programs through it (such as qemu-s390x)")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    emulator = options.emulator and os.path.abspath(options.emulator)
    if emulator and not os.access(emulator, os.X_OK):
        print(runtime.missing(os.path.basename(emulator), [emulator], emulator))
        return runtime.MISSING
    cases = table.load()
    runs = table.select(cases, options.part, "native")
    # Natively, a run's system calls are strace's log.
    lacking = runtime.lacking_tools({"strace": "strace"})
    if not emulator and lacking and any(way == "strace" for _, way in runs):
        print(runtime.missing_tools("%s.native" % options.part, ["strace"], ["strace"]))
        return runtime.MISSING
    tools = {"ostrel": os.path.abspath(options.ostrel), "marrick": os.path.abspath(options.marrick)}
    folder = os.path.abspath(options.work)
    shutil.rmtree(folder, ignore_errors=True)

    if not options.pinned_ostrel:
        runs = [(case, way) for case, way in runs if way != "pinned"]
    tally = check.Tally()
    for problem in images.write_fixtures(cases, folder, "native", [case for case, _ in runs]):
        tally.report("images", [problem])
    host = Native(tools, folder, cases,
                  options.pinned_ostrel and os.path.abspath(options.pinned_ostrel), emulator)
    check.check_all(ways.run_all(host, runs), host.word, tally, host.folder_name())
    images.remove_sparse(cases, folder)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
