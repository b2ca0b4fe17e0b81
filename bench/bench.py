#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Measures Ostrel and Marrick against the cost of starting a process (a static
program with no C library that only exits), against
peers that answer the same question, and across file size and section count.

Wall time: medians of repeated whole-process runs under bench/runner.c
(standard output through a pipe, as when a script reads it), interleaved: each
round runs every command of a group once, so that the machine's drift in speed
falls on all of them alike.
Instructions: total Ir of one run under valgrind's callgrind, which repeats
exactly on a noisy machine. Peak memory: the median of a few runs under
/usr/bin/time -f %M. The browser page: its size, and in headless Chromium,
Firefox and WebKit the time from choosing an image to the answer on the page,
for a 4 KiB and a 4 GiB image, alternately. A corpus: files per second of
each tool run once a file by xargs on every processor, and of one Python
process of python3-pefile doing the same, over some 3,000 images. Started by
bench/run, which installs and builds first; --page-only measures the page
alone and renews its rows and target in the results, --corpus-only the
corpus alone, its section.
"""
import argparse
import datetime
import glob
import os
import pathlib
import re
import statistics
import struct
import subprocess
import sys
import time

# The tests' image writer and their driver of the browser page; bench/run puts
# tests/ on PYTHONPATH.
from harness import browser, images, realimages, table as case_table

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DLL_FOLDER = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32"
PREFERRED_DLL = "libstdc++-6.dll"
PEFILE_LOOKUP = ("import pefile, sys; pe = pefile.PE(sys.argv[1], fast_load=True); "
                 "print(format(pe.get_offset_from_rva(int(sys.argv[2], 16)), \"X\"))")
SECTION_NAMES = [".text", ".data", ".rdata", ".pdata", ".xdata", ".bss", ".edata", ".idata",
                 ".CRT", ".tls", ".reloc"]
KIB = 1024
CORPUS_FILES = 3000            # real images of this machine, then made-up ones
CORPUS_RVA, CORPUS_OFFSET = "1000", "400"
# A Python loop that does over a corpus what the tools do to each file: the
# sections' ranges in the file and in memory (a list) or, given an RVA, its
# file offset; the names come NUL-separated on standard input, as find prints
# them.
PEFILE_CORPUS = r"""
import sys, pefile
rva = int(sys.argv[1], 16) if len(sys.argv) > 1 else None
out = sys.stdout
for name in sys.stdin.buffer.read().split(b"\0"):
    if not name:
        continue
    try:
        pe = pefile.PE(name.decode(), fast_load=True)
        if rva is None:
            for s in pe.sections:
                out.write("%X-%X %X-%X %s\n" % (
                    s.PointerToRawData, s.PointerToRawData + s.SizeOfRawData,
                    s.VirtualAddress, s.VirtualAddress + s.Misc_VirtualSize,
                    s.Name.rstrip(b"\0").decode("latin-1")))
        else:
            offset = pe.get_offset_from_rva(rva)
            out.write("%X\n" % offset if offset is not None else "none\n")
        pe.close()
    except Exception as error:
        out.write("%s: %s\n" % (name.decode("latin-1"), error))
"""
LOOKUP_TIME_LIMIT = 1.3        # times the floor's wall time
LOOKUP_INSTRUCTION_LIMIT = 10000
PROGRAM_SIZE_LIMIT = 64 * KIB  # the installed native program
PAGE_SIZE_LIMIT = 32 * KIB     # the browser page, both tools in it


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


# ---------------------------------------------------------------- measuring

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


class PageRow:
    """A run of the browser page: a tool, an image and an address (or none)."""

    def __init__(self, label, tool, image, address):
        self.label, self.tool, self.image, self.address = label, tool, image, address
        self.times = []
        self.answer = None  # the last line the page showed

    @property
    def median(self):
        return statistics.median(self.times)

    def spread(self):
        """The 10th and the 90th percentile of the times."""
        tenths = statistics.quantiles(self.times, n=10)
        return tenths[0], tenths[-1]

    def shown(self):
        return "%s, %s%s" % (self.tool, os.path.basename(self.image),
                             ", " + self.address if self.address else "")


def page_times(page_file, pairs, rounds, warmup, engine, node_modules):
    """Adds the times of every row of pairs (a 4 KiB row and a 4 GiB row of
    one tool and address): the page opened once from disk in the engine,
    then in each round the one image chosen and then the other. A time runs
    from the file input's change to the answer on the page, as the page
    itself measures them (performance.now())."""
    page = browser.Page(pathlib.Path(page_file).as_uri(), engine, node_modules)
    try:
        page.script("""
            const [image, output] = arguments;
            window.measured = {};
            document.addEventListener("change", event => {
              if (event.target === image) measured.chosen = performance.now();
            }, true);
            new MutationObserver(() => {
              if (output.getAttribute("aria-busy") === "false")
                measured.answered = performance.now();
            }).observe(output, {attributes: true, attributeFilter: ["aria-busy"]});""",
            page.controls["image"], page.controls["output"])
        for pair in pairs:
            page.type_address(pair[0].address or "")
            page.choose_tool(pair[0].tool)
            for round_ in range(warmup + rounds):
                for row in pair:
                    page.script("window.measured = {};")
                    page.choose_image(row.image)
                    output, _ = page.read()
                    row.answer = output.strip().splitlines()[-1]
                    took = page.script("return measured.answered - measured.chosen;")
                    if round_ >= warmup:
                        row.times.append(took / 1000)
    finally:
        page.close()


# ------------------------------------------------------------------- inputs

def typical_image():
    """The DLL named in the README when present, else the first DLL by name."""
    preferred = os.path.join(DLL_FOLDER, PREFERRED_DLL)
    if os.path.isfile(preferred):
        return preferred
    names = sorted(n for n in os.listdir(DLL_FOLDER) if n.lower().endswith(".dll"))
    return os.path.join(DLL_FOLDER, names[0])


def entry_point(path):
    """The entry point's RVA, its file offset, and where the section table ends."""
    with open(path, "rb") as f:
        data = f.read(65536)
    lfanew = struct.unpack_from("<I", data, 60)[0]
    count, optional_size = struct.unpack_from("<H12xH", data, lfanew + 6)
    rva = struct.unpack_from("<I", data, lfanew + 24 + 16)[0]
    table = lfanew + 24 + optional_size
    for index in range(count):
        virtual_size, virtual_address, _, raw_pointer = struct.unpack_from(
            "<4I", data, table + 40 * index + 8)
        if virtual_address <= rva < virtual_address + virtual_size:
            return rva, rva - virtual_address + raw_pointer, table + 40 * count
    raise SystemExit("%s: the entry point lies in no section" % path)


def section_image(count):
    """An image with count sections shaped like a real one's."""
    sections = []
    for index in range(count):
        name = SECTION_NAMES[index % len(SECTION_NAMES)]
        raw_size = 0 if name == ".bss" else 0x200 * (1 + index % 7)
        raw_pointer = 0 if name == ".bss" else 0x400 + 0x200 * index
        sections.append([name, "%X" % (0x100 + 0x35 * (index % 97)), "%X" % (0x1000 * (index + 1)),
                         "%X" % raw_size, "%X" % raw_pointer])
    return images.build_image({"sections": sections})


def corpus(folder, count):
    """A corpus of count images in folder: this machine's real PE files
    (realimages.find_images), linked, then the images of the case table
    that are not sparse, then made-up images of 1 to 96 sections."""
    os.makedirs(folder)
    real = realimages.find_images(None)[:count]
    for index, path in enumerate(real):
        link = os.path.join(folder, "real%04d-%s" % (index, os.path.basename(path)))
        try:
            os.link(path, link)
        except OSError:
            with open(path, "rb") as source, open(link, "wb") as copy:
                copy.write(source.read())
    table = case_table.load()
    made = os.path.join(folder, "table")
    images.write_fixtures(table, made)
    images.remove_sparse(table, made)
    written = sum(len(files) for _, _, files in os.walk(folder))
    for index in range(max(0, count - written)):
        with open(os.path.join(folder, "made%04d.exe" % index), "wb") as f:
            f.write(section_image(1 + index % 96))
    return len(real), sum(len(files) for _, _, files in os.walk(folder))


def corpus_rows(folder, ostrel, marrick):
    """The corpus's runs: each tool through xargs on every processor, as a
    user runs it, and the pefile loop, each with an address and without; and
    xargs starting true for each file: what starting a program that is
    linked dynamically with glibc costs, more than a whole run of the static
    tools."""
    each = 'find "%s" -type f -print0 | xargs -0 -P "$(nproc)" ' % folder
    loop = 'find "%s" -type f -print0 | /usr/bin/python3 -c "$PEFILE_CORPUS"' % folder
    return [("xargs running true (glibc, dynamic: its start-up alone)", each + "-n 1 true"),
            ("ostrel list", each + "-n 1 " + ostrel),
            ("ostrel lookup", each + "-I{} %s {} %s" % (ostrel, CORPUS_RVA)),
            ("marrick list", each + "-n 1 " + marrick),
            ("marrick lookup", each + "-I{} %s {} %s" % (marrick, CORPUS_OFFSET)),
            ("python3-pefile loop, sections' ranges", loop),
            ("python3-pefile loop, get_offset_from_rva", loop + " " + CORPUS_RVA)]


def corpus_times(rows, rounds):
    """The median wall time of each row's pipeline (output to /dev/null),
    over interleaved rounds after one unmeasured round."""
    times = {label: [] for label, _ in rows}
    environment = dict(os.environ, PEFILE_CORPUS=PEFILE_CORPUS)
    for round_ in range(rounds + 1):
        for label, command in rows:
            start = time.perf_counter()
            subprocess.run(["bash", "-c", command], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
            if round_:
                times[label].append(time.perf_counter() - start)
    return {label: statistics.median(values) for label, values in times.items()}


def corpus_text(folder, ostrel, marrick, rounds=5):
    """The corpus's section of the results."""
    real, files = corpus(folder, CORPUS_FILES)
    size = sum(os.path.getsize(os.path.join(top, name))
               for top, _, names in os.walk(folder) for name in names)
    rows = corpus_rows(folder, ostrel, marrick)
    load = os.getloadavg()[0]
    started = datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")
    medians = corpus_times(rows, rounds)
    lines = ["## A corpus", "",
             "%s files, %s MiB: %d real PE files of this machine (realimages.find_images: "
             "MinGW's and Wine's), the case table's images that are not sparse, and made-up "
             "images of 1 to 96 sections (images.build_image). Each tool runs once a file, as "
             "`find DIR -type f -print0 | xargs -0 -P \"$(nproc)\" -n 1 ostrel` (with an address: "
             "`-I{} ostrel {} %s`; marrick's address %s); python3-pefile runs as one Python "
             "process that reads the names from find and opens each file (`fast_load`), then "
             "lists its sections' ranges or calls get_offset_from_rva(0x%s). Output to "
             "/dev/null; median of %d interleaved rounds after one unmeasured round. Run %s "
             "UTC on %d cores, the load average %.2f as it began."
             % (format(files, ","), format(size // (KIB * KIB), ","), real, CORPUS_RVA,
                CORPUS_OFFSET, CORPUS_RVA, rounds, started, os.cpu_count(), load), "",
             "| Run | Median wall time | Files per second |", "|---|---:|---:|"]
    for label, _ in rows:
        lines.append("| %s | %.2f s | %s |" % (label, medians[label],
                                               format(round(files / medians[label]), ",")))
    return lines


def renew_corpus_results(results, lines):
    """The corpus's section of the results, renewed: the rest stays."""
    with open(results) as f:
        text = f.read().rstrip("\n").split("\n")
    if "## A corpus" in text:
        text = text[:text.index("## A corpus")]
        while text and not text[-1]:
            text.pop()
    with open(results, "w") as f:
        f.write("\n".join(text + [""] + lines) + "\n")


def other_linux_machines(build):
    """(processor, name) of each Linux machine of the build's table
    (targets/linux_architectures.txt) but this one, as configure wrote them
    into the build folder: the build makes their programs in a folder named
    after the processor."""
    with open(os.path.join(build, "other_linux_machines.tsv")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return [(processor, name) for processor, _, name in rows]


# ----------------------------------------------------------------- printing

def milliseconds(seconds):
    ms = seconds * 1000
    return "%.3f ms" % ms if ms < 10 else "%.1f ms" % ms


def page_table(page_groups):
    """The rows of the page's groups, one per engine."""
    lines = []
    for title, rows in page_groups:
        lines.append("| **%s** | | | | | |" % title)
        for row in rows:
            lines.append("| %s | %s | %s | | | |" % (row.label, row.shown(),
                                                   milliseconds(row.median)))
    return lines


def table(groups, page_groups, deliverables):
    lines = ["| Run | Command | Median wall time | Instructions (Ir) | Peak memory | Size |",
             "|---|---|---:|---:|---:|---:|"]
    for title, rows in groups:
        lines.append("| **%s** | | | | | |" % title)
        for row in rows:
            lines.append("| %s | `%s` | %s | %s | %d KiB | |" % (
                row.label, row.shown(), milliseconds(row.median), format(row.ir, ","),
                row.peak))
    lines += page_table(page_groups)
    lines.append("| **deliverables** | | | | | |")
    for label, path, size in deliverables:
        shown = os.path.relpath(path, ROOT) if path.startswith(ROOT + "/") else path
        lines.append("| %s | `%s` | | | | %s |" % (
            label, shown, "not built" if size is None else "%s bytes" % format(size, ",")))
    return lines


# The engines the page is measured in, by the names the results give them.
ENGINES = {"chromium": "Chromium", "firefox": "Firefox ESR", "webkit": "WebKit"}


def engine_versions():
    """Each engine's name and version, as its program or package gives it."""
    versions = []
    for command, name in (([browser.CHROMIUM, "--version"], "Chromium"),
                          ([browser.FIREFOX, "--version"], "Firefox ESR"),
                          (["dpkg-query", "-W", "-f", "${Version}", "webkit2gtk-driver"],
                           "WebKitGTK")):
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
        words = done.stdout.split()
        found = [w for w in words if w[:1].isdigit()] if done.returncode == 0 else []
        versions.append("%s %s" % (name, found[0] if found else "(unknown)"))
    return ", ".join(versions)


def page_text(page_pairs):
    """The page's groups (one per engine) and its targets' lines."""
    groups = [("browser page in headless %s: from choosing the image to the answer, the same "
               "4 KiB and 4 GiB images" % ENGINES[engine], [row for pair in pairs for row in pair])
              for engine, pairs in page_pairs.items()]
    targets = []
    for engine, pairs in page_pairs.items():
        parts, met = [], True
        for small_row, huge_row in pairs:
            low, high = small_row.spread()
            met = met and low <= huge_row.median <= high
            parts.append("%s %s vs %s (4 KiB: %s to %s)" % (
                small_row.label.split(",")[0], milliseconds(huge_row.median),
                milliseconds(small_row.median), milliseconds(low), milliseconds(high)))
        targets.append("- Browser page in %s: the 4 GiB answer within the noise of the 4 KiB "
                       "one (its median between the 4 KiB answers' 10th and 90th percentiles): "
                       "%s. **%s**" % (ENGINES[engine], "; ".join(parts), verdict(met)))
    return groups, targets


PAGE_METHOD = (
    "The browser page: %s, headless (WebKit on a display of xvfb-run's), the page opened once "
    "from disk; a time runs from the file input's change event to the answer on the page, as "
    "the page measures them (performance.now()), median of 40 rounds that choose the 4 KiB and "
    "the 4 GiB image in turn (Firefox gives performance.now() in whole milliseconds).")


def renew_page_results(results, page_file, page_pairs, page_agree):
    """--page-only: the page's rows, targets and method in the results as
    they stand, renewed; the rest stays as the last whole run wrote it."""
    with open(results) as f:
        lines = f.read().split("\n")
    groups, targets = page_text(page_pairs)
    start = next(i for i, line in enumerate(lines) if line.startswith("| **browser page"))
    end = next(i for i, line in enumerate(lines) if line.startswith("| **deliverables**"))
    lines[start:end] = page_table(groups)
    at = [i for i, line in enumerate(lines) if line.startswith("- Browser page in ")
          or line.startswith("- Browser page: the 4 GiB answer")]
    lines[at[0]:at[-1] + 1] = targets
    size = format(os.path.getsize(page_file), ",")
    for i, line in enumerate(lines):
        if line.startswith("| the browser page, both tools |"):
            lines[i] = re.sub(r"[\d,]+ bytes \|$", size + " bytes |", line)
        if line.startswith("- Browser page under 32 KiB: "):
            lines[i] = "- Browser page under 32 KiB: %s bytes. **%s**" % (
                size, verdict(os.path.getsize(page_file) < PAGE_SIZE_LIMIT))
    stamp = datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")
    for i, line in enumerate(lines):
        if " The browser page: " in line:
            lines[i] = (line[:line.index(" The browser page: ")] + " "
                        + PAGE_METHOD % engine_versions()
                        + " The page's rows and targets are of a run of the page alone"
                        " (bench.py --page-only) at %s UTC; the page's lookups gave %s." % (
                            stamp, "the same lines as ostrel's and marrick's" if page_agree
                            else "OTHER LINES"))
    with open(results, "w") as f:
        f.write("\n".join(lines))


def verdict(met):
    return "MET" if met else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--glibc-floor", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--node-modules", help="npm's packages of the tests, for Firefox")
    parser.add_argument("--page-only", action="store_true",
                        help="measure the page alone and renew its part of the results")
    parser.add_argument("--corpus-only", action="store_true",
                        help="measure a corpus alone and renew its part of the results")
    options = parser.parse_args()
    build, work = os.path.abspath(options.build), os.path.abspath(options.work)
    ostrel = os.path.join(build, "targets", "ostrel")
    marrick = os.path.join(build, "targets", "marrick")
    pages = glob.glob(os.path.join(build, "browser", "*-browser.html"))
    if len(pages) != 1:
        raise SystemExit("expected one browser page in %s/browser, found %r" % (build, pages))
    page_file = pages[0]
    if options.corpus_only:
        lines = corpus_text(os.path.join(work, "corpus"), ostrel, marrick)
        print("\n".join(lines))
        renew_corpus_results(options.results, lines)
        return

    # Inputs.
    dll = typical_image()
    rva, offset, headers_end = entry_point(dll)
    small, huge = os.path.join(work, "head4k.dll"), os.path.join(work, "head4g.dll")
    if headers_end > 4096:
        raise SystemExit("%s: the headers do not fit in 4 KiB" % dll)
    with open(dll, "rb") as f:
        head = f.read(4096)
    for path, size in ((small, 4096), (huge, 1 << 32)):
        with open(path, "wb") as f:
            f.write(head)
            f.truncate(size)  # the 4 GiB file is sparse: only its first page is stored
    counts = (1, 100, 65535)
    section_files = {}
    for count in counts:
        path = os.path.join(work, "s%d.exe" % count)
        with open(path, "wb") as f:
            f.write(section_image(count))
        section_files[count] = path
    listings = {}
    for tool, program in (("ostrel", ostrel), ("marrick", marrick)):
        for count in counts:
            listing = os.path.join(work, "s%d.%s.txt" % (count, tool))
            with open(listing, "wb") as f:
                subprocess.run([program, section_files[count]], stdout=f, check=True)
            listings[tool, count] = listing

    # Rows.
    hex_rva, hex_offset = "%X" % rva, "%X" % offset
    floor = Row("floor: static, no C library, only exits", [options.floor])
    glibc_floor = Row("static glibc program that only returns 0", [options.glibc_floor])
    ostrel_lookup = Row("ostrel lookup", [ostrel, dll, hex_rva], tool=True)
    marrick_lookup = Row("marrick lookup", [marrick, dll, hex_offset], tool=True)
    typical = [floor, glibc_floor, ostrel_lookup, marrick_lookup,
               Row("ostrel list", [ostrel, dll], tool=True),
               Row("marrick list", [marrick, dll], tool=True),
               Row("pev rva2ofs", ["rva2ofs", "0x" + hex_rva, dll]),
               Row("pev ofs2rva", ["ofs2rva", "0x" + hex_offset, dll]),
               Row("objdump -h", ["objdump", "-h", dll])]
    pefile_row = Row("python3-pefile", ["/usr/bin/python3", "-c", PEFILE_LOOKUP, dll, hex_rva])
    size_pairs = []
    for label, argv in (("ostrel lookup", [ostrel, None, hex_rva]),
                        ("ostrel list", [ostrel, None]),
                        ("marrick lookup", [marrick, None, hex_offset]),
                        ("marrick list", [marrick, None])):
        pair = []
        for name, path in (("4 KiB", small), ("4 GiB sparse", huge)):
            pair.append(Row("%s, %s" % (label, name), [path if a is None else a for a in argv],
                            tool=True))
        size_pairs.append(pair)
    scaling_size = [row for pair in size_pairs for row in pair]
    page_pairs = {}
    for engine in ENGINES:
        page_pairs[engine] = []
        for label, tool, address in (("ostrel lookup", "Ostrel", hex_rva),
                                     ("ostrel list", "Ostrel", None),
                                     ("marrick lookup", "Marrick", hex_offset),
                                     ("marrick list", "Marrick", None)):
            page_pairs[engine].append([PageRow("%s, %s" % (label, name), tool, path, address)
                                       for name, path in (("4 KiB", small),
                                                          ("4 GiB sparse", huge))])
    list_pairs = []
    for tool, program in (("ostrel", ostrel), ("marrick", marrick)):
        for count in counts:
            list_pairs.append((Row("%s list, %d section%s" % (tool, count, "s"[count == 1:]),
                                   [program, section_files[count]], tool=True),
                               Row("cat of the same output", ["cat", listings[tool, count]])))
    scaling_sections = [row for pair in list_pairs for row in pair]
    longest = [row for pair in list_pairs if "65535" in pair[0].label for row in pair]

    # Measurements.
    for engine, pairs in page_pairs.items():
        page_times(page_file, pairs, 40, 5, engine, options.node_modules)
    page_answers = {(engine, row.label): row.answer
                    for engine, pairs in page_pairs.items() for pair in pairs for row in pair}
    page_agree = all(page_answers[engine, "%s, %s" % (tool, size)] == answer(program)
                     for engine in page_pairs
                     for tool, program in (("ostrel lookup", ostrel_lookup.argv),
                                           ("marrick lookup", marrick_lookup.argv))
                     for size in ("4 KiB", "4 GiB sparse"))
    if options.page_only:
        os.remove(huge)
        renew_page_results(options.results, page_file, page_pairs, page_agree)
        return
    # The answers of every lookup, checked against each other once.
    answers = {
        "ostrel": answer(ostrel_lookup.argv).split()[0],
        "rva2ofs": answer(typical[6].argv).upper().replace("0X", ""),
        "pefile": answer(pefile_row.argv),
        "marrick": answer(marrick_lookup.argv).split()[0],
        "ofs2rva": answer(typical[7].argv).upper().replace("0X", ""),
    }
    agree = (answers["ostrel"] == answers["rva2ofs"] == answers["pefile"] == hex_offset
             and answers["marrick"] == answers["ofs2rva"] == hex_rva)

    runner = options.runner
    wall_times(typical, runner, rounds=300, warmup=20)
    wall_times([pefile_row], runner, rounds=15, warmup=2)
    wall_times(scaling_size, runner, rounds=300, warmup=20)
    wall_times(scaling_sections, runner, rounds=200, warmup=10)
    wall_times(longest, runner, rounds=200, warmup=10, output="null")
    everything = typical + [pefile_row] + scaling_size + scaling_sections
    for row in everything:
        instructions(row, work)
        peak_memory(row, work)
    os.remove(huge)

    deliverables = []
    programs = [("ostrel (Linux x86-64, static, as installed)", "targets/ostrel"),
                ("marrick (Linux x86-64, static, as installed)", "targets/marrick"),
                ("ostrel.exe (32-bit Windows)", "win32/ostrel.exe"),
                ("marrick.exe (32-bit Windows)", "win32/marrick.exe"),
                ("OSTREL.COM (16-bit DOS)", "dos/OSTREL.COM"),
                ("MARRICK.COM (16-bit DOS)", "dos/MARRICK.COM")]
    for processor, name in other_linux_machines(build):
        for tool in ("ostrel", "marrick"):
            programs.append(("%s (Linux %s, static, as installed)" % (tool, name),
                             "%s/%s" % (processor, tool)))
    programs.append(("the browser page, both tools", os.path.relpath(page_file, build)))
    for label, relative in programs:
        path = os.path.join(build, relative)
        deliverables.append((label, path, os.path.getsize(path) if os.path.isfile(path) else None))

    groups = [
        ("typical image: %s, %s bytes; lookup of the entry point, RVA %s = file offset %s"
         % (os.path.basename(dll), format(os.path.getsize(dll), ","), hex_rva, hex_offset),
         typical + [pefile_row]),
        ("file size: the same headers (first 4 KiB of %s) in a 4 KiB and a sparse 4 GiB image"
         % os.path.basename(dll), scaling_size),
        ("section count: listing vs cat of a file holding the same output", scaling_sections),
    ]
    page_groups, page_targets = page_text(page_pairs)
    lines = table(groups, page_groups, deliverables)

    # Targets.
    targets = []
    parts, met = [], True
    for row in (ostrel_lookup, marrick_lookup):
        ratio = row.median / floor.median
        met = met and ratio <= LOOKUP_TIME_LIMIT
        parts.append("%s %.2fx (%s vs %s)" % (row.label, ratio, milliseconds(row.median),
                                             milliseconds(floor.median)))
    targets.append("- Lookup on a typical image within %.1fx the floor's wall time: %s. **%s**"
                   % (LOOKUP_TIME_LIMIT, "; ".join(parts), verdict(met)))
    parts = ["%s %s" % (row.label, format(row.ir, ",")) for row in (ostrel_lookup, marrick_lookup)]
    targets.append("- Lookup at most %s instructions: %s. **%s**"
                   % (format(LOOKUP_INSTRUCTION_LIMIT, ","), "; ".join(parts),
                      verdict(max(ostrel_lookup.ir, marrick_lookup.ir) <= LOOKUP_INSTRUCTION_LIMIT)))
    # The size target is the x86-64 programs'; the other Linux machines'
    # sizes are in the table (see sizes below).
    for label, _, size in deliverables[:2]:
        name = label.split()[0] + " (Linux x86-64)"
        if size is None:
            targets.append("- Installed %s at most 64 KiB: not built. **NOT MEASURED**" % name)
        else:
            targets.append("- Installed %s at most 64 KiB: %s bytes. **%s**"
                           % (name, format(size, ","), verdict(size <= PROGRAM_SIZE_LIMIT)))
    parts, met = [], True
    for small_row, huge_row in size_pairs:
        time_ratio = huge_row.median / small_row.median
        memory_ratio = huge_row.peak / small_row.peak
        ir_ratio = huge_row.ir / small_row.ir
        met = met and time_ratio <= 1.1 and memory_ratio <= 1.1 and ir_ratio <= 1.1
        parts.append("%s %.2fx time, %.2fx memory, %.2fx Ir" % (
            small_row.label.split(",")[0], time_ratio, memory_ratio, ir_ratio))
    targets.append("- 4 GiB image within 1.1x the 4 KiB one: %s. **%s**"
                   % ("; ".join(parts), verdict(met)))
    parts, met = [], True
    for listing_row, cat_row in zip(longest[::2], longest[1::2]):
        pipe = listing_row.median / cat_row.median
        null = statistics.median(listing_row.null_times) / statistics.median(cat_row.null_times)
        met = met and pipe <= 2 and null <= 2
        parts.append("%s %.2fx (output to /dev/null: %.2fx)" % (listing_row.label.split(" list")[0],
                                                                pipe, null))
    targets.append("- Listing 65535 sections at most 2x `cat` of the same output: %s. **%s**"
                   % ("; ".join(parts), verdict(met)))
    heaviest = max((row for row in everything if row.tool), key=lambda row: row.peak)
    targets.append("- Peak memory at most 1 MiB: largest %d KiB (%s). **%s**"
                   % (heaviest.peak, heaviest.label, verdict(heaviest.peak <= KIB)))
    for label, _, size in deliverables[4:6]:
        name = label.split()[0]
        if size is None:
            targets.append("- %s under 4 KiB: not built. **NOT MEASURED**" % name)
        else:
            targets.append("- %s under 4 KiB: %s bytes. **%s**"
                           % (name, format(size, ","), verdict(size < 4096)))
    page_size = deliverables[-1][2]
    targets.append("- Browser page under 32 KiB: %s bytes. **%s**"
                   % (format(page_size, ","), verdict(page_size < PAGE_SIZE_LIMIT)))
    targets += page_targets
    peers = {"ostrel lookup": ["pev rva2ofs", "objdump -h", "python3-pefile"],
             "marrick lookup": ["pev ofs2rva", "objdump -h"]}
    by_label = {row.label: row for row in typical + [pefile_row]}
    parts, met = [], True
    for label, names in peers.items():
        ours = by_label[label]
        fastest = min((by_label[n] for n in names), key=lambda row: row.median)
        met = met and all(ours.median < by_label[n].median and ours.ir < by_label[n].ir
                          for n in names)
        parts.append("%s %s vs fastest peer %s %s" % (label, milliseconds(ours.median),
                                                      fastest.label, milliseconds(fastest.median)))
    targets.append("- Ahead of every peer in time and instructions: %s. **%s**"
                   % ("; ".join(parts), verdict(met)))

    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    valgrind = subprocess.run(["valgrind", "--version"], stdout=subprocess.PIPE,
                              text=True).stdout.strip()
    header = [
        "Machine: %d cores (nproc), %s, Linux %s. Run %s UTC with %s." % (
            os.cpu_count(), cpu, os.uname().release,
            datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), valgrind),
        "",
        "Wall time: median of interleaved whole-process runs under bench/runner.c (each round "
        "runs every command of a group once; standard output through a pipe that the runner "
        "reads); instructions: total Ir under valgrind --tool=callgrind; peak memory: median of "
        "the maximum resident set of 9 runs under /usr/bin/time -f %M. "
        + PAGE_METHOD % engine_versions(),
        "",
    ]
    check = ("Answers: ostrel %s, rva2ofs %s, pefile %s; marrick %s, ofs2rva %s: %s. The page's "
             "lookups on the 4 KiB and 4 GiB images: %s."
             % (answers["ostrel"], answers["rva2ofs"], answers["pefile"], answers["marrick"],
                answers["ofs2rva"], "all agree" if agree else "THEY DISAGREE",
                "the same lines as ostrel's and marrick's" if page_agree else "OTHER LINES"))
    sizes = ("The size target is the x86-64 programs'. The ARM64 and 64-bit POWER programs' "
             "two segments are aligned to 64 KiB, so that they load on kernels with 64 KiB "
             "pages: they are larger by that padding alone. Every Linux program is linked "
             "statically with musl.")
    text = header + lines + ["", check, "", sizes, "", "Targets:", ""] + targets
    text += [""] + corpus_text(os.path.join(work, "corpus"), ostrel, marrick)
    print("\n".join(text))
    with open(options.results, "w") as f:
        f.write("# Benchmark results\n\nPrinted by `bench/run`.\n\n" + "\n".join(text) + "\n")


if __name__ == "__main__":
    main()
