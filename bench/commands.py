# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The command runs: each program run whole, as a script runs it, beside the
cost of starting a process (a static program with no C library that only
exits), beside peers that answer the same question, and across file size and
section count; and the sizes of the programs the build makes.

Wall time: medians of repeated whole-process runs under bench/runner.c
(standard output through a pipe, as when a script reads it), interleaved: each
round runs every command of a group once, so that the machine's drift in speed
falls on all of them alike.
Instructions: total Ir of one run under valgrind's callgrind, which repeats
exactly on a noisy machine. Peak memory: the median of a few runs under
/usr/bin/time -f %M.
"""
import os
import re
import statistics
import subprocess

PEFILE_LOOKUP = ("import pefile, sys; pe = pefile.PE(sys.argv[1], fast_load=True); "
                 "print(format(pe.get_offset_from_rva(int(sys.argv[2], 16)), \"X\"))")


class Row:
    def __init__(self, label, argv, tool=False):
        self.label = label
        self.argv = [str(a) for a in argv]
        self.tool = tool  # one of the project's programs: held to the memory target
        self.times = []
        self.null_times = []
        self.ir = None
        self.peak = None

    @property
    def median(self):
        return statistics.median(self.times)

    def shown(self):
        """The command as the table shows it: programs and inputs by file name."""
        words = []
        for word in self.argv:
            if word == PEFILE_LOOKUP:
                word = "<get_offset_from_rva one-liner>"
            elif word.startswith("/") and not word.startswith("/usr/bin/"):
                word = os.path.basename(word)
            words.append(word)
        return " ".join(words)


def wall_times(rows, runner, rounds, warmup, output="pipe"):
    """Adds the run times of every row: rounds in which each row runs once."""
    command = [runner, str(rounds), str(warmup), output]
    for index, row in enumerate(rows):
        command += (["--"] if index else []) + row.argv
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True)
    for row, line in zip(rows, done.stdout.decode().splitlines()):
        times = [float(word) for word in line.split()[1:]]
        (row.times if output == "pipe" else row.null_times).extend(times)


def instructions(row, work):
    done = subprocess.run(["valgrind", "--tool=callgrind",
                           "--callgrind-out-file=" + os.path.join(work, "callgrind.out")]
                          + row.argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=True)
    match = re.search(rb"Collected : (\d+)", done.stderr)
    row.ir = int(match.group(1))


def peak_memory(row, work, runs=9):
    """The median of a few runs: now and then the kernel maps a few more pages
    of the program's own file on a fault, whatever the program does."""
    report = os.path.join(work, "time.txt")
    peaks = []
    for _ in range(runs):
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + row.argv,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        with open(report) as f:
            peaks.append(int(f.read().split()[-1]))
    row.peak = statistics.median_low(peaks)


def answer(argv):
    """The last line a lookup prints."""
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True)
    return done.stdout.decode("latin-1").strip().splitlines()[-1]


class Runs:
    """The rows of a whole run, in the table's groups: the typical image
    (typical, then pefile), file size (size_pairs: a 4 KiB and a 4 GiB row of
    each command) and section count (list_pairs: a listing and `cat` of the
    same output; longest, those of 65535 sections)."""

    def __init__(self, floor, glibc_floor, ostrel, marrick, inputs):
        dll, hex_rva, hex_offset = inputs.dll, inputs.hex_rva, inputs.hex_offset
        self.floor = Row("floor: static, no C library, only exits", [floor])
        self.glibc_floor = Row("static glibc program that only returns 0", [glibc_floor])
        self.ostrel_lookup = Row("ostrel lookup", [ostrel, dll, hex_rva], tool=True)
        self.marrick_lookup = Row("marrick lookup", [marrick, dll, hex_offset], tool=True)
        self.rva2ofs = Row("pev rva2ofs", ["rva2ofs", "0x" + hex_rva, dll])
        self.ofs2rva = Row("pev ofs2rva", ["ofs2rva", "0x" + hex_offset, dll])
        self.typical = [self.floor, self.glibc_floor, self.ostrel_lookup, self.marrick_lookup,
                        Row("ostrel list", [ostrel, dll], tool=True),
                        Row("marrick list", [marrick, dll], tool=True),
                        self.rva2ofs, self.ofs2rva,
                        Row("objdump -h", ["objdump", "-h", dll])]
        self.pefile = Row("python3-pefile", ["/usr/bin/python3", "-c", PEFILE_LOOKUP, dll, hex_rva])
        self.size_pairs = []
        for label, argv in (("ostrel lookup", [ostrel, None, hex_rva]),
                            ("ostrel list", [ostrel, None]),
                            ("marrick lookup", [marrick, None, hex_offset]),
                            ("marrick list", [marrick, None])):
            pair = []
            for name, path in (("4 KiB", inputs.small), ("4 GiB sparse", inputs.huge)):
                pair.append(Row("%s, %s" % (label, name), [path if a is None else a for a in argv],
                                tool=True))
            self.size_pairs.append(pair)
        self.scaling_size = [row for pair in self.size_pairs for row in pair]
        self.list_pairs = []
        for tool, program in (("ostrel", ostrel), ("marrick", marrick)):
            for count in inputs.counts:
                self.list_pairs.append((
                    Row("%s list, %d section%s" % (tool, count, "s"[count == 1:]),
                        [program, inputs.section_files[count]], tool=True),
                    Row("cat of the same output", ["cat", inputs.listings[tool, count]])))
        self.scaling_sections = [row for pair in self.list_pairs for row in pair]
        self.longest = [row for pair in self.list_pairs if "65535" in pair[0].label
                        for row in pair]
        self.everything = self.typical + [self.pefile] + self.scaling_size + self.scaling_sections

    def answers(self, inputs):
        """The answers of every lookup, checked against each other once: the
        answers by program, and whether they all agree with the entry point."""
        answers = {
            "ostrel": answer(self.ostrel_lookup.argv).split()[0],
            "rva2ofs": answer(self.rva2ofs.argv).upper().replace("0X", ""),
            "pefile": answer(self.pefile.argv),
            "marrick": answer(self.marrick_lookup.argv).split()[0],
            "ofs2rva": answer(self.ofs2rva.argv).upper().replace("0X", ""),
        }
        agree = (answers["ostrel"] == answers["rva2ofs"] == answers["pefile"] == inputs.hex_offset
                 and answers["marrick"] == answers["ofs2rva"] == inputs.hex_rva)
        return answers, agree

    def measure(self, runner, work):
        """Wall times of every group, then each row's instructions and peak memory."""
        wall_times(self.typical, runner, rounds=300, warmup=20)
        wall_times([self.pefile], runner, rounds=15, warmup=2)
        wall_times(self.scaling_size, runner, rounds=300, warmup=20)
        wall_times(self.scaling_sections, runner, rounds=200, warmup=10)
        wall_times(self.longest, runner, rounds=200, warmup=10, output="null")
        for row in self.everything:
            instructions(row, work)
            peak_memory(row, work)


def other_linux_machines(build):
    """(processor, name) of each Linux machine of the build's table
    (targets/linux_architectures.txt) but this one, as configure wrote them
    into the build folder: the build makes their programs in a folder named
    after the processor."""
    with open(os.path.join(build, "other_linux_machines.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return [(processor, name) for processor, _, name in rows]


def deliverables(build, page_file):
    """(label, path, size in bytes or None when not built) of every program
    the build makes, and last of the browser page."""
    programs = [("ostrel (Linux x86-64, static, as installed)", "targets/ostrel"),
                ("marrick (Linux x86-64, static, as installed)", "targets/marrick"),
                ("ostrel.exe (32-bit Windows)", "win32/ostrel.exe"),
                ("marrick.exe (32-bit Windows)", "win32/marrick.exe"),
                ("ostrel.exe (64-bit Windows, x64)", "win64/ostrel.exe"),
                ("marrick.exe (64-bit Windows, x64)", "win64/marrick.exe"),
                ("OSTREL.COM (16-bit DOS)", "dos/OSTREL.COM"),
                ("MARRICK.COM (16-bit DOS)", "dos/MARRICK.COM")]
    for processor, name in other_linux_machines(build):
        for tool in ("ostrel", "marrick"):
            programs.append(("%s (Linux %s, static, as installed)" % (tool, name),
                             "%s/%s" % (processor, tool)))
    programs.append(("the browser page, both tools", os.path.relpath(page_file, build)))
    found = []
    for label, relative in programs:
        path = os.path.join(build, relative)
        found.append((label, path, os.path.getsize(path) if os.path.isfile(path) else None))
    return found
