# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The report of what the other modules measured; it measures nothing but the
machine it runs on (processor, kernel, valgrind's version). One table of every
run (wall time, instructions, peak memory, size), the answers checked against
each other, each target with its verdict (MET or MISSED), the method and the
corpus's section: printed, and written to bench/RESULTS.md. --page-only
renews the page's rows, targets and method in the results as they stand,
--corpus-only the corpus's section.
"""
import datetime
import os
import re
import statistics
import subprocess

import corpus
from corpus import CORPUS_OFFSET, CORPUS_RVA
from page import ENGINES, engine_versions

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KIB = 1024
LOOKUP_TIME_LIMIT = 1.3        # times the floor's wall time
LOOKUP_INSTRUCTION_LIMIT = 10000
PROGRAM_SIZE_LIMIT = 64 * KIB  # the installed native program
PAGE_SIZE_LIMIT = 32 * KIB     # the browser page, both tools in it
API_FLOOR_LIMIT = 1.5          # the C library over a corpus, times the floor's wall time
MODULE_PEFILE_FACTOR = 20      # the Python module's loop, times the pefile loop's files a second

PAGE_METHOD = (
    "The browser page: %s, headless (WebKit on a display of xvfb-run's), the page opened once "
    "from disk; a time runs from the file input's change event to the answer on the page, as "
    "the page measures them (performance.now()), median of 40 rounds that choose the 4 KiB and "
    "the 4 GiB image in turn (Firefox gives performance.now() in whole milliseconds).")


def milliseconds(seconds):
    ms = seconds * 1000
    return "%.3f ms" % ms if ms < 10 else "%.1f ms" % ms


def verdict(met):
    return "MET" if met else "MISSED"


# -------------------------------------------------------------------- table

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


# ------------------------------------------------------------------ targets

def targets(runs, deliverables, page_targets):
    """Each target's line, with its figures and its verdict."""
    lines = []
    parts, met = [], True
    for row in (runs.ostrel_lookup, runs.marrick_lookup):
        ratio = row.median / runs.floor.median
        met = met and ratio <= LOOKUP_TIME_LIMIT
        parts.append("%s %.2fx (%s vs %s)" % (row.label, ratio, milliseconds(row.median),
                                             milliseconds(runs.floor.median)))
    lines.append("- Lookup on a typical image within %.1fx the floor's wall time: %s. **%s**"
                 % (LOOKUP_TIME_LIMIT, "; ".join(parts), verdict(met)))
    lookups = (runs.ostrel_lookup, runs.marrick_lookup)
    parts = ["%s %s" % (row.label, format(row.ir, ",")) for row in lookups]
    lines.append("- Lookup at most %s instructions: %s. **%s**"
                 % (format(LOOKUP_INSTRUCTION_LIMIT, ","), "; ".join(parts),
                    verdict(max(row.ir for row in lookups) <= LOOKUP_INSTRUCTION_LIMIT)))
    # The size target is the x86-64 programs'; the other Linux machines'
    # sizes are in the table (see the note on sizes in results below).
    for label, _, size in deliverables[:2]:
        name = label.split()[0] + " (Linux x86-64)"
        if size is None:
            lines.append("- Installed %s at most 64 KiB: not built. **NOT MEASURED**" % name)
        else:
            lines.append("- Installed %s at most 64 KiB: %s bytes. **%s**"
                         % (name, format(size, ","), verdict(size <= PROGRAM_SIZE_LIMIT)))
    parts, met = [], True
    for small_row, huge_row in runs.size_pairs:
        time_ratio = huge_row.median / small_row.median
        memory_ratio = huge_row.peak / small_row.peak
        ir_ratio = huge_row.ir / small_row.ir
        met = met and time_ratio <= 1.1 and memory_ratio <= 1.1 and ir_ratio <= 1.1
        parts.append("%s %.2fx time, %.2fx memory, %.2fx Ir" % (
            small_row.label.split(",")[0], time_ratio, memory_ratio, ir_ratio))
    lines.append("- 4 GiB image within 1.1x the 4 KiB one: %s. **%s**"
                 % ("; ".join(parts), verdict(met)))
    parts, met = [], True
    for listing_row, cat_row in zip(runs.longest[::2], runs.longest[1::2]):
        pipe = listing_row.median / cat_row.median
        null = statistics.median(listing_row.null_times) / statistics.median(cat_row.null_times)
        met = met and pipe <= 2 and null <= 2
        parts.append("%s %.2fx (output to /dev/null: %.2fx)" % (listing_row.label.split(" list")[0],
                                                                pipe, null))
    lines.append("- Listing 65535 sections at most 2x `cat` of the same output: %s. **%s**"
                 % ("; ".join(parts), verdict(met)))
    heaviest = max((row for row in runs.everything if row.tool), key=lambda row: row.peak)
    lines.append("- Peak memory at most 1 MiB: largest %d KiB (%s). **%s**"
                 % (heaviest.peak, heaviest.label, verdict(heaviest.peak <= KIB)))
    for label, _, size in deliverables[4:6]:
        name = label.split()[0]
        if size is None:
            lines.append("- %s under 4 KiB: not built. **NOT MEASURED**" % name)
        else:
            lines.append("- %s under 4 KiB: %s bytes. **%s**"
                         % (name, format(size, ","), verdict(size < 4096)))
    page_size = deliverables[-1][2]
    lines.append("- Browser page under 32 KiB: %s bytes. **%s**"
                 % (format(page_size, ","), verdict(page_size < PAGE_SIZE_LIMIT)))
    lines += page_targets
    peers = {"ostrel lookup": ["pev rva2ofs", "objdump -h", "python3-pefile"],
             "marrick lookup": ["pev ofs2rva", "objdump -h"]}
    by_label = {row.label: row for row in runs.typical + [runs.pefile]}
    parts, met = [], True
    for label, names in peers.items():
        ours = by_label[label]
        fastest = min((by_label[n] for n in names), key=lambda row: row.median)
        met = met and all(ours.median < by_label[n].median and ours.ir < by_label[n].ir
                          for n in names)
        parts.append("%s %s vs fastest peer %s %s" % (label, milliseconds(ours.median),
                                                      fastest.label, milliseconds(fastest.median)))
    lines.append("- Ahead of every peer in time and instructions: %s. **%s**"
                 % ("; ".join(parts), verdict(met)))
    return lines


# ------------------------------------------------------------------ results

def results(runs, inputs, answers, agree, page_pairs, page_agree, deliverables):
    """The results of a whole run but the corpus's section: the machine and
    the method, the table, the answers, the note on sizes and the targets."""
    dll = inputs.dll
    groups = [
        ("typical image: %s, %s bytes; lookup of the entry point, RVA %s = file offset %s"
         % (os.path.basename(dll), format(os.path.getsize(dll), ","), inputs.hex_rva,
            inputs.hex_offset),
         runs.typical + [runs.pefile]),
        ("file size: the same headers (first 4 KiB of %s) in a 4 KiB and a sparse 4 GiB image"
         % os.path.basename(dll), runs.scaling_size),
        ("section count: listing vs cat of a file holding the same output", runs.scaling_sections),
    ]
    page_groups, page_targets = page_text(page_pairs)
    lines = table(groups, page_groups, deliverables)
    target_lines = targets(runs, deliverables, page_targets)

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
    return header + lines + ["", check, "", sizes, "", "Targets:", ""] + target_lines


def corpus_targets(m):
    """The corpus's targets, each with its figures and its verdict."""
    lines, parts, met = [], [], True
    for threads in (1, corpus.THREADS):
        on = "1 thread" if threads == 1 else "%d threads" % threads
        floor = m.medians[corpus.API_FLOOR % on]
        for label, name in ((corpus.API_LOOKUP, "om_rva_to_offset"),
                            (corpus.API_LIST, "om_sections")):
            ratio = m.medians[label % on] / floor
            met = met and ratio <= API_FLOOR_LIMIT
            parts.append("%s on %s %.2fx (%.3f s vs %.3f s)" % (name, on, ratio,
                                                                m.medians[label % on], floor))
    lines.append("- The C library over the corpus by path within %.1fx the floor's wall time "
                 "(open, read 4 KiB, close), on 1 thread and on every processor: %s. **%s**"
                 % (API_FLOOR_LIMIT, "; ".join(parts), verdict(met)))
    target = ("- The Python module's loop at least %dx the files a second of the python3-pefile "
              "loop, each net of its process's start-up" % MODULE_PEFILE_FACTOR)
    if m.module is not None:
        lines.append("%s: not measured, as `import ostrelmarrick` fails with the module's "
                     "folder of the build on the path (%s). **NOT MEASURED**" % (target, m.module))
        return lines
    # Each loop's files a second net of its process's start-up (its own row),
    # which a corpus of more files pays once; the whole run's beside it.
    def rate(label, start):
        return m.files / max(m.medians[label] - m.medians[start], 1e-9)
    parts, met = [], True
    for ours, theirs in ((corpus.MODULE_LOOP_LIST, corpus.PEFILE_LIST),
                         (corpus.MODULE_LOOP_LOOKUP, corpus.PEFILE_LOOKUP)):
        ours_rate = rate(ours, corpus.MODULE_START)
        theirs_rate = rate(theirs, corpus.PEFILE_START)
        factor = ours_rate / theirs_rate
        met = met and factor >= MODULE_PEFILE_FACTOR
        parts.append("%s %.1fx (%s vs %s files/s net of each start-up; %.1fx whole runs)" % (
            ours.split(", ")[1], factor, format(round(ours_rate), ","),
            format(round(theirs_rate), ","), m.medians[theirs] / m.medians[ours]))
    lines.append("%s: %s. **%s**" % (target, "; ".join(parts), verdict(met)))
    return lines


def corpus_lines(measured):
    """The corpus's section of the results, from corpus.measure."""
    m = measured
    module = ("The Python module ostrelmarrick (imported from the build's python/lib) runs as "
              "one Python process that reads the names from find, as the pefile loop does, and "
              "calls sections() or rva_to_offset(0x%s) for each, in a loop or in a "
              "ThreadPoolExecutor of %d threads (pool.map)." % (CORPUS_RVA, corpus.THREADS)
              if m.module is None else
              "The Python module's rows are not measured: `import ostrelmarrick` fails with the "
              "build's python/lib on the path (%s)." % m.module)
    lines = ["## A corpus", "",
             "%s files, %s MiB: %d real PE files of this machine (realimages.find_images: "
             "MinGW's and Wine's), the case table's images that are not sparse, and made-up "
             "images of 1 to 96 sections (images.build_image). Each tool runs once a file, as "
             "`find DIR -type f -print0 | xargs -0 -P \"$(nproc)\" -n 1 ostrel` (with an address: "
             "`-I{} ostrel {} %s`; marrick's address %s); python3-pefile runs as one Python "
             "process that reads the names from find and opens each file (`fast_load`), then "
             "lists its sections' ranges or calls get_offset_from_rva(0x%s). The C library runs "
             "in one process (bench/corpus_api.c, linked with the static library) that reads "
             "the names, NUL-separated, from a file that find wrote once, and takes each file "
             "by its path (om_image_path), on 1 thread or on %d, each thread with its own "
             "om_image and the next name: om_sections (Ostrel's listing) or om_rva_to_offset"
             "(0x%s); the floor is the same process opening each file, reading its first 4 KiB "
             "and closing it. %s Output to /dev/null; median of %d interleaved rounds (%d for a "
             "run under a second) after one unmeasured round. Run %s UTC on %d cores, the load "
             "average %.2f as it began."
             % (format(m.files, ","), format(m.size // (KIB * KIB), ","), m.real, CORPUS_RVA,
                CORPUS_OFFSET, CORPUS_RVA, corpus.THREADS, CORPUS_RVA, module, m.rounds,
                m.short_rounds, m.started, os.cpu_count(), m.load), "",
             "| Run | Median wall time | Files per second |", "|---|---:|---:|"]
    for label, _ in m.rows:
        seconds = m.medians[label]
        shown = "%.2f s" % seconds if seconds >= 1 else "%.3f s" % seconds
        lines.append("| %s | %s | %s |" % (label, shown, format(round(m.files / seconds), ",")))
    lines += ["", "Answers: %s." % m.answers, "", "Targets:", ""] + corpus_targets(m)
    return lines


def write(results_file, text):
    """Prints the results of a whole run and writes them to results_file."""
    print("\n".join(text))
    with open(results_file, "w") as f:
        f.write("# Benchmark results\n\nPrinted by `bench/run`.\n\n" + "\n".join(text) + "\n")


# ---------------------------------------------------------------- renewals

def renew_page_results(results_file, page_file, page_pairs, page_agree):
    """--page-only: the page's rows, targets and method in the results as
    they stand, renewed; the rest stays as the last whole run wrote it."""
    with open(results_file) as f:
        lines = f.read().split("\n")
    groups, page_targets = page_text(page_pairs)
    start = next(i for i, line in enumerate(lines) if line.startswith("| **browser page"))
    end = next(i for i, line in enumerate(lines) if line.startswith("| **deliverables**"))
    lines[start:end] = page_table(groups)
    at = [i for i, line in enumerate(lines) if line.startswith("- Browser page in ")
          or line.startswith("- Browser page: the 4 GiB answer")]
    lines[at[0]:at[-1] + 1] = page_targets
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
    with open(results_file, "w") as f:
        f.write("\n".join(lines))


def renew_corpus_results(results_file, lines):
    """The corpus's section of the results, renewed: the rest stays."""
    with open(results_file) as f:
        text = f.read().rstrip("\n").split("\n")
    if "## A corpus" in text:
        text = text[:text.index("## A corpus")]
        while text and not text[-1]:
            text.pop()
    with open(results_file, "w") as f:
        f.write("\n".join(text + [""] + lines) + "\n")
