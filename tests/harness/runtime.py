# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The emulators that run programs of other CPUs on this machine: qemu-i386
under Wine for the 32-bit Windows programs, and for the Linux programs of each
other machine its own (qemu-aarch64 for ARM64, qemu-s390x for IBM Z, ...).
tests/runtime/install_runtime.sh puts them all into one folder (scripts/test
runs it). A test that lacks its emulator, or a tool it runs (mandoc,
strace), says in one line what to run or install and ends with the status in
RUNTIME_MISSING (1 where it is not set): a failure, so that ctest shows that
line, never a skip that says nothing.
"""
import os
import shutil

INSTALL = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                       "runtime", "install_runtime.sh")
MISSING = int(os.environ.get("RUNTIME_MISSING", "1"))


def missing(tests, lacking, emulator):
    """The line that says which tests cannot run, what this machine lacks
    for them (a list) and what installs it into the emulator's folder."""
    return ("The %s tests cannot run, as this machine lacks %s: run %s %s "
            "(or scripts/test, which also runs every test)."
            % (tests, " and ".join(lacking), INSTALL, os.path.dirname(os.path.abspath(emulator))))


def missing_tools(tests, lacking, packages):
    """The line that says which tests cannot run, what this machine lacks
    for them (a list of programs) and which Debian packages hold them."""
    return ("The %s tests cannot run, as this machine lacks %s: install Debian's %s "
            "(or run scripts/test, which also runs every test)."
            % (tests, " and ".join(lacking), " and ".join(packages)))


def lacking_tools(tools):
    """[(program, its Debian package)] of the tools (a dict of the same)
    that no folder of PATH holds."""
    return [(tool, package) for tool, package in tools.items() if not shutil.which(tool)]


def missing_problems(done, missing, words, left=()):
    """What is wrong with a finished run (a subprocess.CompletedProcess of
    text) that could not run: it ends with missing (the status that says
    so), prints one line, which holds every one of words, and nothing on its
    standard error, and leaves nothing behind (left: what it did leave)."""
    if left:
        return ["left behind: %s" % ", ".join(left)]
    lines = done.stdout.splitlines()
    if done.returncode != missing:
        return ["status %d, expected %d" % (done.returncode, missing)]
    if len(lines) != 1 or done.stderr:
        return ["output %r, errors %r: expected one line" % (done.stdout, done.stderr)]
    lacking = [word for word in words if word not in lines[0]]
    if lacking:
        return ["the line %r does not say %s" % (lines[0], ", ".join(lacking))]
    return []
