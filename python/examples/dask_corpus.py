#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Looks up one RVA in every file under a folder, as Ostrel would in each, on
Dask's distributed scheduler: a cluster of worker processes on this machine,
or the cluster whose scheduler is named. Prints "FILE: ANSWER" for each
file, in the order of the file names: the file offset and the section's
name, or the tools' message where there is none (a file that is no PE image
among them).

    dask_corpus.py [--scheduler ADDRESS] [--workers N] FOLDER RVA

The files go to the workers in batches, so that the scheduler's cost for a
task is spread over many files; each worker looks into its files with the
module's threads free to run side by side, as it lets go of the
interpreter's lock while it reads. Every worker needs the module installed
(Debian: python3-distributed for Dask's part).
"""
import argparse
import logging
import os
import sys

import ostrelmarrick
from dask.distributed import Client, LocalCluster

BATCH = 64  # files a task


def answer(path, rva):
    """What Ostrel prints last for the file and the RVA, as bytes."""
    try:
        match = ostrelmarrick.rva_to_offset(path, rva)
    except ostrelmarrick.Error as error:
        return os.fsencode(error.message)
    return b"%X in %s" % (match.address, match.name)


def look_up(paths, rva):
    return [(path, answer(path, rva)) for path in paths]


def run(client, batches, rva):
    """Every batch's answers, in the batches' order."""
    with client:
        return client.gather(client.map(look_up, batches, rva=rva))


def files_under(folder):
    found = []
    for top, folders, names in os.walk(folder):
        folders.sort()
        found += [os.path.join(top, name) for name in names]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="a running scheduler's address (tcp://host:8786)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the local cluster (default: one a core)")
    parser.add_argument("folder")
    parser.add_argument("rva", type=ostrelmarrick.address,
                        help="hexadecimal, read as the tools read it")
    options = parser.parse_args()
    paths = files_under(options.folder)
    batches = [paths[i:i + BATCH] for i in range(0, len(paths), BATCH)]
    if options.scheduler:
        done = run(Client(options.scheduler), batches, options.rva)
    else:
        with LocalCluster(n_workers=options.workers, threads_per_worker=2, processes=True,
                          dashboard_address=None, silence_logs=logging.CRITICAL) as cluster:
            done = run(Client(cluster), batches, options.rva)
    out = sys.stdout.buffer
    for batch in done:
        for path, line in batch:
            out.write(os.fsencode(path) + b": " + line + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
