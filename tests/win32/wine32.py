#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The Windows programs on this machine. The 32-bit ones (win32): this
machine's kernel runs no 32-bit x86 code, so Debian's 32-bit Wine runs them,
and qemu-i386 (from tests/runtime/install_runtime.sh) runs Wine's 32-bit half,
handed to it by a binfmt_misc registration. The 64-bit ones (win64): Debian's
64-bit Wine runs them directly, in a 64-bit prefix (WINEARCH=win64) of their
own, with no emulator and no registration.

    wine32.py prepare WORK QEMU PROGRAM   registers, makes the prefix, warms it up
    wine32.py finish WORK                 stops Wine, removes the prefix and the registration
    wine32.py check QEMU                  says what is missing to run the programs, if anything
    wine32.py --build win64 prepare WORK PROGRAM | finish WORK | check
                                          the same for the 64-bit programs

The registration is machine-wide, so it carries a name of this build folder's
own (another checkout's run keeps its own), an existing one of that name is
replaced, and "finish" removes it. The test suite runs "prepare" and "finish"
as a ctest fixture around the tests that run the programs; each of those makes
a Wine(WORK) and runs the programs through it.

Without Wine or qemu-i386 (a plain build and ctest, before
tests/runtime/install_runtime.sh), "prepare" and the tests print one line on
what to run and end with the status in RUNTIME_MISSING, a failure
(harness/runtime.py). So do they for a user that is neither root nor
allowed sudo without a password, who cannot register qemu-i386.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import time

from harness import runtime, statuses

WINE = "/usr/lib/wine/wine"  # the 32-bit loader
WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
BINFMT = "/proc/sys/fs/binfmt_misc"
# 32-bit little-endian x86 ELF programs and shared objects.
I386_MAGIC = r"\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00"
I386_MASK = r"\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"
# Seconds the wineserver stays after its last program ends: long enough to
# carry it from one test to the next, short enough that it goes by itself if
# "finish" never runs.
SERVER_LINGER = 120


# Each Windows build: the Wine loader that runs its programs, and the word
# its banners show.
LOADERS = {"win32": WINE, "win64": WINE64}
WORDS = {"win32": "Win32", "win64": "Win64"}


def missing_runtime(qemu, build="win32"):
    """One line on what this machine lacks to run the Windows programs of
    the build and what installs it, or None."""
    lacking = []
    if build == "win64":
        lacking = [p for p in (WINE64, WINESERVER) if not os.access(p, os.X_OK)]
        return runtime.missing_tools("64-bit Windows", lacking, ["wine64"]) if lacking else None
    if not all(os.access(p, os.X_OK) for p in (WINE, WINE64, WINESERVER)):
        lacking.append("Debian's 32-bit Wine (wine64, wine32:i386)")
    if not os.access(qemu, os.X_OK):
        lacking.append(os.path.abspath(qemu))
    return runtime.missing("Windows", lacking, qemu) if lacking else None


def missing_privilege():
    """One line on why this user cannot register qemu-i386, or None: the
    registration is machine-wide, and takes root or sudo without a password."""
    if os.geteuid() == 0:
        return None
    try:
        allowed = subprocess.run(["sudo", "-n", "true"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:  # no sudo here
        allowed = False
    if allowed:
        return None
    return ("The Windows tests cannot run here, as they hand 32-bit programs to qemu-i386 through a "
            "machine-wide binfmt_misc registration, which needs root: run them as root, or as a "
            "user that may use sudo without a password.")


def registration(work):
    """The binfmt_misc entry of the run in work."""
    digest = hashlib.sha256(os.path.realpath(work).encode()).hexdigest()[:12]
    return os.path.join(BINFMT, "ostrel-marrick-i386-" + digest)


def privileged_write(path, text):
    """Writes text to a file of binfmt_misc, through sudo when not root."""
    if os.geteuid() == 0:
        with open(path, "w") as f:
            f.write(text)
    else:
        subprocess.run(["sudo", "-n", "tee", path], input=text.encode(),
                       stdout=subprocess.DEVNULL, check=True)


def register(work, qemu):
    if not os.path.exists(os.path.join(BINFMT, "register")):
        command = ["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT]
        subprocess.run(command if os.geteuid() == 0 else ["sudo", "-n"] + command, check=True)
    entry = registration(work)
    if os.path.exists(entry):
        privileged_write(entry, "-1")
    # F: the kernel opens qemu-i386 now, so it is found from any mount namespace.
    privileged_write(os.path.join(BINFMT, "register"), ":%s:M::%s:%s:%s:F\n" % (
        os.path.basename(entry), I386_MAGIC, I386_MASK, os.path.abspath(qemu)))


def unregister(work):
    entry = registration(work)
    if os.path.exists(entry):
        privileged_write(entry, "-1")


class Wine:
    """The prefix and home folder under work, shared by the tests of one run
    of the build's programs."""

    def __init__(self, work, build="win32"):
        self.prefix = os.path.join(os.path.abspath(work), "prefix")
        self.loader = LOADERS[build]
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)  # console programs only: no window, whatever the machine has
        env["HOME"] = os.path.join(os.path.abspath(work), "home")  # wine links user folders there
        env["WINEPREFIX"] = self.prefix
        env["WINEDEBUG"] = "-all"
        # Unix names and arguments are UTF-8, whatever the machine's locale.
        env["LC_ALL"] = "C.UTF-8"
        # No .NET or browser engine set-up, no desktop menu entries.
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
        if build == "win64":
            env["WINEARCH"] = "win64"
        self.env = env

    def server(self, *args, timeout=60):
        if not os.access(WINESERVER, os.X_OK):
            return  # no Wine: no server to start or stop
        # A server that starts here outlives this process: it must not hold
        # the pipes of whoever runs the tests open.
        subprocess.run([WINESERVER] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def keep_server(self):
        """Starts the wineserver, or tells a running one to stay a while."""
        self.server("-p%d" % SERVER_LINGER)

    def run(self, program, args, cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            timeout=60):
        """Status, standard output and standard error of one run; a run that
        does not end in time shows as status -1."""
        try:
            done = subprocess.run([self.loader, program] + args, cwd=cwd, env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=stdout,
                                  stderr=stderr, timeout=timeout)
        except subprocess.TimeoutExpired:
            return -1, b"", b"(the run did not end in %d s)" % timeout
        return done.returncode, done.stdout, done.stderr


def warm_up(wine, program, cwd):
    """Runs program without arguments, all output to /dev/null."""
    return wine.run(os.path.abspath(program), [], cwd, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=300)


def prepare(work, qemu, program, build="win32"):
    """Registers qemu-i386, makes a fresh 64-bit prefix whose 32-bit half is
    filled (which takes the registration) and starts the wineserver; for
    win64 a fresh 64-bit prefix alone, and no registration."""
    if build == "win64":
        missing = missing_runtime(qemu, build)
    else:
        missing = missing_runtime(qemu) or missing_privilege()
    if missing:
        print(missing)
        return runtime.MISSING
    started = time.monotonic()
    os.makedirs(work, exist_ok=True)
    if build == "win32":
        register(work, qemu)
    wine = Wine(work, build)
    wine.server("-k")
    wine.server("-w")
    for path in (wine.prefix, wine.env["HOME"]):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    subprocess.run([WINE64, "wineboot", "--init"], env=wine.env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)
    wine.server("-w", timeout=600)
    print("prefix made in %.1f s" % (time.monotonic() - started), flush=True)
    wine.keep_server()
    # The first program in a prefix starts services that outlive it and keep its
    # standard output and error open: that first run writes to /dev/null, or a
    # test reading a program's pipes would wait for them.
    status, _, _ = warm_up(wine, program, work)
    if status != statuses.NO_FILE_NAME:  # it runs without arguments
        print("the warm-up run of %s ended with status %d, expected %d"
              % (program, status, statuses.NO_FILE_NAME))
        return 1
    print("prefix ready in %.1f s: %s (%s)"
          % (time.monotonic() - started, wine.prefix,
             registration(work) if build == "win32" else "WINEARCH=win64"))
    return 0


def finish(work, build="win32"):
    wine = Wine(work, build)
    wine.server("-k")
    wine.server("-w")
    if build == "win32":
        unregister(work)
    shutil.rmtree(wine.prefix, ignore_errors=True)
    shutil.rmtree(wine.env["HOME"], ignore_errors=True)
    return 0


def main():
    args = sys.argv[1:]
    build = "win32"
    if args[:1] == ["--build"] and len(args) > 1 and args[1] in LOADERS:
        build, args = args[1], args[2:]
    if build == "win64" and args[:1] in (["prepare"], ["check"]):
        args.insert(1 if args[0] == "check" else 2, None)  # no emulator
    if len(args) == 4 and args[0] == "prepare":
        try:
            return prepare(*args[1:], build=build)
        except BaseException:
            finish(args[1], build)  # nothing of a failed start is left behind
            raise
    if len(args) == 2 and args[0] == "finish":
        return finish(args[1], build)
    if len(args) == 2 and args[0] == "check":
        missing = missing_runtime(args[1], build)
        if missing:
            print(missing)
            return runtime.MISSING
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
