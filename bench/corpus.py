# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""A corpus: files per second over a folder of some 3,000 images (this
machine's real PE files, the case table's, made-up ones), of each tool run
once a file by xargs on every processor, as a user runs it, of one Python
process of python3-pefile doing the same, and of xargs starting true alone.
Each figure is the median wall time of the whole pipeline over interleaved
rounds.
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


def measure(folder, ostrel, marrick, rounds=5):
    """Makes the corpus in folder and measures it: real (its count of real
    images), files, size (in bytes), rows, load (the load average as the
    measuring began), started (then, UTC), medians (by row) and rounds."""
    real, files = corpus(folder, CORPUS_FILES)
    size = sum(os.path.getsize(os.path.join(top, name))
               for top, _, names in os.walk(folder) for name in names)
    rows = corpus_rows(folder, ostrel, marrick)
    load = os.getloadavg()[0]
    started = datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")
    medians = corpus_times(rows, rounds)
    return types.SimpleNamespace(real=real, files=files, size=size, rows=rows, load=load,
                                 started=started, medians=medians, rounds=rounds)
