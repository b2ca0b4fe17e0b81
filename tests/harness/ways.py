# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The ways a program is run as a process of this machine, written once for
the native programs and the Windows ones under Wine.

A Host is one platform's adapter: it says how a tool is started (command,
env), how the program names a file of this machine (name) and what its
terminal shows (terminal_text). A run hands back a check.Result. Ways that
only one platform has are methods of its adapter, named way_<way>.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import threading

from harness import images
from harness import table as cases
from harness.check import Result


def feed(into, data, piece):
    """Writes data into a pipe or FIFO (a path, or a descriptor that it
    closes) in pieces, from a thread of its own; a reader that stops early is
    no fault."""
    def write():
        try:
            with open(into, "wb", buffering=0) as f:
                for at in range(0, len(data), piece):
                    f.write(data[at:at + piece])
        except BrokenPipeError:
            pass
    thread = threading.Thread(target=write)
    thread.start()
    return thread


def release(fifo, writer):
    """Lets a writer that still waits for the FIFO's reader end."""
    if writer.is_alive():
        os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
    writer.join()


def read_terminal(master, timeout):
    """What reaches the terminal until every writer has closed it."""
    output = b""
    while True:
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the slave side closed
            break
        if not chunk:
            break
        output += chunk
    return output


def run_on_terminal(command, cwd, env=None, timeout=30, columns=None, after=None):
    """Runs a command with its standard output on a pseudo-terminal (of that
    many columns, if given); returns the status and what reached the
    terminal. after: bytes written to the terminal once the command and all
    it started have closed it, as a shell writes its prompt after a
    program."""
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    if columns:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    output = read_terminal(master, timeout)
    if after:
        slave = os.open(name, os.O_WRONLY | os.O_NOCTTY)
        os.write(slave, after)
        os.close(slave)
        output += read_terminal(master, timeout)
    os.close(master)
    return process.wait(timeout=timeout), output


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


class Host:
    """The programs of one platform, run as processes of this machine, and
    the image folder they run in; tools maps "ostrel" and "marrick" to them."""
    word = "Linux"  # the platform word of the banner
    env = None
    timeout = 30
    closed_pipe_ignores_sigpipe = False
    terminal_columns = None  # the pseudo-terminal's width, where it matters
    terminal_after = None  # written to the terminal after each run (run_on_terminal)

    def __init__(self, tools, folder, table):
        self.tools, self.folder, self.table = tools, folder, table

    def command(self, tool, args):
        return [self.tools[tool]] + args

    def name(self, path):
        """How the program names a file of this machine."""
        return path

    def folder_name(self):
        return self.name(self.folder)

    def terminal_text(self, raw):
        return raw

    def spawn(self, argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, preexec=None,
              cwd=None):
        """Status, standard output (None when it went elsewhere) and standard
        error of one run; a run that does not end in time shows as status -1."""
        try:
            done = subprocess.run(argv, cwd=cwd or self.folder, env=self.env, stdin=stdin,
                                  stdout=stdout, stderr=subprocess.PIPE, timeout=self.timeout,
                                  preexec_fn=preexec)
        except subprocess.TimeoutExpired:
            return Result(-1, b"", problems=["the run did not end in %d s" % self.timeout])
        return Result(done.returncode, done.stdout if stdout == subprocess.PIPE else None,
                      done.stderr)

    def run(self, tool, args, **how):
        return self.spawn(self.command(tool, args), **how)

    # The ways every host has; each returns [(kind, Result)], kind naming a
    # kind of the way (a stream's) or None.
    def way_plain(self, case, args):
        return [(None, self.run(case["tool"], args))]

    def way_terminal(self, case, args):
        status, raw = run_on_terminal(self.command(case["tool"], args), self.folder, self.env,
                                      self.timeout, self.terminal_columns, self.terminal_after)
        return [(None, Result(status, self.terminal_text(raw), raw=raw))]

    way_console = way_terminal

    def way_full_disk(self, case, args):
        with open("/dev/full", "wb") as full:
            return [(None, self.run(case["tool"], args, stdout=full))]

    def closed_pipe(self, case, args, ignore):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = self.run(case["tool"], args, stdout=writer,
                              preexec=ignore_sigpipe if ignore else None)
        finally:
            os.close(writer)
        return result

    def way_closed_pipe(self, case, args):
        return [(None, self.closed_pipe(case, args, self.closed_pipe_ignores_sigpipe))]

    def way_closed_pipe_sigpipe(self, case, args):
        return [(None, self.closed_pipe(case, args, False))]

    def way_file(self, case, args):
        path = os.path.join(self.folder, "output.txt")
        with open(path, "wb") as into:
            result = self.run(case["tool"], args, stdout=into)
        with open(path, "rb") as f:
            result.out = result.raw = f.read()
        os.remove(path)
        return [(None, result)]

    def pipe_image(self, reader):
        """How the program names an anonymous pipe it reads the image from,
        and its standard input."""
        raise NotImplementedError

    def more_streams(self, case, args, data):
        return []

    def way_stream(self, case, args):
        """The image through an anonymous pipe and a FIFO, in the case's pieces."""
        with open(os.path.join(self.folder, cases.image_name(self.table, case)), "rb") as f:
            data = f.read()
        piece = case["piece"]
        results = []
        reader, writer_end = os.pipe()
        writer = feed(writer_end, data, piece)
        name, stdin = self.pipe_image(reader)
        results.append(("pipe, pieces of %d" % piece,
                        self.run(case["tool"], [name] + args[1:], stdin=stdin)))
        os.close(reader)  # a writer still writing now fails, and ends
        writer.join()
        fifo = os.path.join(self.folder, "image.fifo")
        os.mkfifo(fifo)
        try:
            writer = feed(fifo, data, piece)
            results.append(("FIFO, pieces of %d" % piece,
                            self.run(case["tool"], [self.name(fifo)] + args[1:])))
            release(fifo, writer)
        finally:
            os.unlink(fifo)
        return results + self.more_streams(case, args, data)


def run_all(host, runs):
    """Runs each (case, way) on host: yields (case, way, how, result). The
    image a run opens must be unchanged after it: contents, size, times,
    allocated blocks."""
    folder_name = host.folder_name()
    for case, way in runs:
        args = cases.arguments(case, folder_name)
        image = cases.image_name(host.table, case)
        path = os.path.join(host.folder, image) if image else None
        if path and not os.path.isfile(path):
            path = None
        if path:
            layout = images.layout_of(host.table, image)
            before = images.fingerprint(path, layout)
        for kind, result in getattr(host, "way_" + way.replace("-", "_"))(case, args):
            how = way if kind is None else "%s: %s" % (way, kind)
            if path and images.fingerprint(path, layout) != before:
                result.problems.append("the file changed")
            yield case, way, how, result
