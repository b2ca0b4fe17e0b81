#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs the translator fuzz target for a bounded time on a fresh starting corpus.

The starting inputs are written anew into WORK/starting; what the fuzzer finds worth keeping
goes into WORK/corpus, which later runs start from too unless --fresh is given
(the test suite's run starts afresh, so that its pace does not depend on what
earlier runs kept: inputs with long section tables cost far more per run). A failing input is
saved as WORK/crash-* (or leak-*, timeout-*), and can be replayed with
`translator_fuzzer WORK/crash-...`.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fuzzer", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--seconds", type=int, default=25)
    parser.add_argument("--fresh", action="store_true", help="start from the starting inputs alone")
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    starting = os.path.join(work, "starting")
    corpus = os.path.join(work, "corpus")
    shutil.rmtree(starting, ignore_errors=True)
    if options.fresh:
        shutil.rmtree(corpus, ignore_errors=True)
    os.makedirs(corpus, exist_ok=True)
    # From tests/, where the harness package that make_corpus imports lies.
    subprocess.run([sys.executable, "-m", "fuzz.make_corpus", starting], check=True,
                   cwd=os.path.dirname(HERE))

    log = os.path.join(work, "fuzz.log")
    command = [os.path.abspath(options.fuzzer), "-max_total_time=%d" % options.seconds,
               "-timeout=10", "-max_len=4096", "-rss_limit_mb=2048", "-print_final_stats=1",
               "-artifact_prefix=%s/" % work, corpus, starting]
    print(" ".join(command), flush=True)
    with open(log, "wb") as output:
        status = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT).returncode
    with open(log, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    stats = dict(re.findall(r"^stat::(\w+):\s+(\d+)", text, re.M))
    done = re.findall(r"^Done (\d+) runs in (\d+) second", text, re.M)
    if status != 0 or not stats:
        print(text[-6000:])
        print("fuzzing failed with status %d; log in %s" % (status, log))
        return status or 1
    print("fuzz: %s executions in %s s, %s new inputs, corpus of %d inputs, no findings"
          % (stats["number_of_executed_units"], done[-1][1] if done else "?",
             stats.get("new_units_added", "?"), len(os.listdir(corpus)) + len(os.listdir(starting))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
