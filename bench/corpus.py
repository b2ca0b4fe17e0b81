# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""A corpus: files per second over a folder of some 3,000 images (this
machine's real PE files, the case table's, made-up ones), of each tool run
once a file by xargs on every processor, as a user runs it, of one Python
process of python3-pefile doing the same, and of xargs starting true alone;
of the C library in one process (bench/corpus_api.c) on one thread and on
every processor, beside that process opening, reading 4 KiB of and closing
each file alone (the floor of any reader of headers); and of the Python
module ostrelmarrick in one loop and in a thread pool, where it imports from
the build. Each figure is the median wall time of the whole pipeline over
interleaved rounds.
"""
import datetime
import os
import statistics
import subprocess
import time
import types

# The tests' image writer, their real images and their case table; bench/run
# puts tests/ on PYTHONPATH.
from harness import images, realimages, table as case_table

from inputs import section_image

CORPUS_FILES = 3000            # real images of this machine, then made-up ones
CORPUS_RVA, CORPUS_OFFSET = "1000", "400"
THREADS = os.cpu_count()       # every processor, as xargs -P "$(nproc)" takes them

# The labels of the rows that the targets compare (report.py).
PEFILE_LIST = "python3-pefile loop, sections' ranges"
PEFILE_LOOKUP = "python3-pefile loop, get_offset_from_rva"
API_FLOOR = "C library's process: open, read 4 KiB, close (the floor), %s"
API_LIST = "C library, om_sections by path, %s"
API_LOOKUP = "C library, om_rva_to_offset by path, %s"
MODULE_LOOP_LIST = "Python module loop, sections()"
MODULE_LOOP_LOOKUP = "Python module loop, rva_to_offset()"
MODULE_POOL_LIST = "Python module, pool of %d threads, sections()"
MODULE_POOL_LOOKUP = "Python module, pool of %d threads, rva_to_offset()"
# Each Python process's start-up, its module imported and the names read, no
# file opened: what the loops' rates are taken net of, as a corpus of more
# files pays it once.
PEFILE_START = "python3-pefile loop's start-up alone"
MODULE_START = "Python module loop's start-up alone"

# A Python loop that does over a corpus what the tools do to each file: the
# sections' ranges in the file and in memory (a list) or, given an RVA, its
# file offset; the names come NUL-separated on standard input, as find prints
# them.
PEFILE_CORPUS = r"""
import os, sys, pefile
rva = int(sys.argv[1], 16) if len(sys.argv) > 1 else None
out = sys.stdout
names = sys.stdin.buffer.read().split(b"\0")
if os.environ.get("CORPUS_START_ONLY"):
    sys.exit(0)
for name in names:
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

# The same over the Python module: one loop, or a pool of threads (the first
# argument: 0 for the loop), each call letting go of the interpreter's lock
# while the library reads.
MODULE_CORPUS = r"""
import os, sys
from concurrent.futures import ThreadPoolExecutor
import ostrelmarrick
threads = int(sys.argv[1])
rva = int(sys.argv[2], 16) if len(sys.argv) > 2 else None
out = sys.stdout

def text(name):
    return name.decode("latin-1") if isinstance(name, bytes) else name

def one(name):
    try:
        if rva is None:
            return "".join("%X-%X %X-%X %s\n" % (
                s.pointer_to_raw_data, s.pointer_to_raw_data + s.size_of_raw_data,
                s.virtual_address, s.virtual_address + s.virtual_size, text(s.name))
                for s in ostrelmarrick.sections(name))
        match = ostrelmarrick.rva_to_offset(name, rva)
        return "%X in %s\n" % (match.address, text(match.name))
    except ostrelmarrick.Error as error:
        return "%s\n" % error.message

names = [os.fsdecode(name) for name in sys.stdin.buffer.read().split(b"\0") if name]
if os.environ.get("CORPUS_START_ONLY"):
    sys.exit(0)
if threads:
    with ThreadPoolExecutor(threads) as pool:
        for answer in pool.map(one, names):
            out.write(answer)
else:
    for name in names:
        out.write(one(name))
"""


def module_folder_works(folder):
    """None where `import ostrelmarrick` works with folder on the path, else
    why not (its last line)."""
    environment = dict(os.environ, PYTHONPATH=folder)
    tried = subprocess.run(["/usr/bin/python3", "-c", "import ostrelmarrick"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           env=environment)
    if tried.returncode == 0:
        return None
    lines = tried.stdout.strip().splitlines()
    return lines[-1] if lines else "status %d" % tried.returncode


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


def corpus_rows(folder, ostrel, marrick, api, names, module_folder):
    """The corpus's runs: each tool through xargs on every processor, as a
    user runs it, and the pefile loop, each with an address and without; and
    xargs starting true for each file: what starting a program that is
    linked dynamically with glibc costs, more than a whole run of the static
    tools. Then the C library's program (api) on one thread and on every
    processor, listing, looking up and at the floor, over the names that find
    wrote once into the file names (so that find's own time, as long as the
    library's, does not hide the library's); and the Python module's loop and
    thread pool, as the pefile loop reads its names from find, where
    module_folder is not None."""
    each = 'find "%s" -type f -print0 | xargs -0 -P "$(nproc)" ' % folder
    loop = 'find "%s" -type f -print0 | /usr/bin/python3 -c "$PEFILE_CORPUS"' % folder
    rows = [("xargs running true (glibc, dynamic: its start-up alone)", each + "-n 1 true"),
            ("ostrel list", each + "-n 1 " + ostrel),
            ("ostrel lookup", each + "-I{} %s {} %s" % (ostrel, CORPUS_RVA)),
            ("marrick list", each + "-n 1 " + marrick),
            ("marrick lookup", each + "-I{} %s {} %s" % (marrick, CORPUS_OFFSET)),
            (PEFILE_START, loop.replace("| /usr/bin/python3", "| CORPUS_START_ONLY=1 /usr/bin/python3")),
            (PEFILE_LIST, loop),
            (PEFILE_LOOKUP, loop + " " + CORPUS_RVA)]
    for threads in (1, THREADS):
        on = "1 thread" if threads == 1 else "%d threads" % threads
        command = '"%s" %%s %d %s < "%s"' % (api, threads, CORPUS_RVA, names)
        rows += [(API_FLOOR % on, command % "floor"),
                 (API_LIST % on, command % "list"),
                 (API_LOOKUP % on, command % "lookup")]
    if module_folder is not None:
        module = ('find "%s" -type f -print0 | PYTHONPATH="%s" /usr/bin/python3 -c '
                  '"$MODULE_CORPUS" %%d' % (folder, module_folder))
        rows += [(MODULE_START, module.replace("| PYTHONPATH", "| CORPUS_START_ONLY=1 PYTHONPATH") % 0),
                 (MODULE_LOOP_LIST, module % 0), (MODULE_LOOP_LOOKUP, module % 0 + " " + CORPUS_RVA),
                 (MODULE_POOL_LIST % THREADS, module % THREADS),
                 (MODULE_POOL_LOOKUP % THREADS, module % THREADS + " " + CORPUS_RVA)]
    return rows



def corpus_times(rows, rounds, short_rounds):
    """The median wall time of each row's pipeline (output to /dev/null),
    over interleaved rounds after one unmeasured round: rounds of them, or
    short_rounds for a row whose unmeasured run took less than a second (the
    C library's and the Python module's take some tens of milliseconds, which
    a few rounds measure no better than to a tenth)."""
    times = {label: [] for label, _ in rows}
    wanted = {}
    environment = dict(os.environ, PEFILE_CORPUS=PEFILE_CORPUS, MODULE_CORPUS=MODULE_CORPUS)
    for round_ in range(max(rounds, short_rounds) + 1):
        for label, command in rows:
            if round_ and len(times[label]) == wanted[label]:
                continue
            start = time.perf_counter()
            subprocess.run(["bash", "-c", command], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
            took = time.perf_counter() - start
            if round_:
                times[label].append(took)
            else:
                wanted[label] = short_rounds if took < 1 else rounds
    return {label: statistics.median(values) for label, values in times.items()}


def api_answers(api, names, files):
    """Whether the C library's program answers alike on one thread and on
    every processor (the same lines, in any order), with one lookup line a
    file; as a sentence."""
    def lines(mode, threads):
        with open(names, "rb") as given:
            run = subprocess.run([api, mode, str(threads), CORPUS_RVA], stdin=given,
                                 stdout=subprocess.PIPE, check=True)
        return sorted(run.stdout.split(b"\n")[:-1])
    same = all(lines(mode, 1) == lines(mode, THREADS) for mode in ("list", "lookup"))
    answered = len(lines("lookup", 1))
    return "the C library's lines on 1 and on %d threads %s; %s lookup answers for %s files" % (
        THREADS, "the same" if same else "DIFFER", format(answered, ","), format(files, ","))


def measure(folder, ostrel, marrick, api, module_folder, rounds=5, short_rounds=25):
    """Makes the corpus in folder and measures it: real (its count of real
    images), files, size (in bytes), rows, load (the load average as the
    measuring began), started (then, UTC), medians (by row), rounds and
    short_rounds (those of a row under a second), answers
    (the C library's agreement) and module (None where the Python module was
    measured, else why it was not)."""
    real, files = corpus(folder, CORPUS_FILES)
    size = sum(os.path.getsize(os.path.join(top, name))
               for top, _, names in os.walk(folder) for name in names)
    names = folder + ".names"
    with open(names, "wb") as listed:
        subprocess.run(["find", folder, "-type", "f", "-print0"], stdout=listed, check=True)
    module = module_folder_works(module_folder)
    rows = corpus_rows(folder, ostrel, marrick, api, names,
                       module_folder if module is None else None)
    answers = api_answers(api, names, files)
    load = os.getloadavg()[0]
    started = datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")
    medians = corpus_times(rows, rounds, short_rounds)
    return types.SimpleNamespace(real=real, files=files, size=size, rows=rows, load=load,
                                 started=started, medians=medians, rounds=rounds,
                                 short_rounds=short_rounds,
                                 answers=answers, module=module)
