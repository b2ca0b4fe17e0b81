#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Measures Ostrel and Marrick: started by bench/run, which installs and
builds first and puts tests/ on PYTHONPATH. Each module beside this one
measures one thing:

- commands.py: whole-process runs of the tools, of the floor (the cost of
  starting a process) and of peers: wall time under bench/runner.c,
  instructions under callgrind, peak memory; and the programs' sizes;
- page.py: the browser page in headless Chromium, Firefox and WebKit, the
  time from choosing a 4 KiB or a 4 GiB image to the answer;
- corpus.py: files per second over a corpus of some 3,000 images, of the
  tools, the C library (corpus_api.c) and the Python module beside
  python3-pefile;
- report.py: the table, the targets with their verdicts, and RESULTS.md;
- inputs.py: the images they run on.

--page-only measures the page alone and renews its rows and target in the
results, --corpus-only the corpus alone, its section.
"""
import argparse
import glob
import os

import commands
import corpus
import inputs
import page
import report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--glibc-floor", required=True)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--corpus-api", required=True,
                        help="bench/corpus_api.c, built with the static library")
    parser.add_argument("--python-module",
                        help="where `import ostrelmarrick` finds the module (the build's python/lib)")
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
    corpus_folder = os.path.join(work, "corpus")
    module_folder = options.python_module or os.path.join(build, "python", "lib")

    def measure_corpus():
        return report.corpus_lines(corpus.measure(corpus_folder, ostrel, marrick,
                                                  options.corpus_api, module_folder))

    if options.corpus_only:
        lines = measure_corpus()
        print("\n".join(lines))
        report.renew_corpus_results(options.results, lines)
        return

    made = inputs.make(work, ostrel, marrick)
    runs = commands.Runs(options.floor, options.glibc_floor, ostrel, marrick, made)
    page_pairs = page.rows(made)

    page.measure(page_file, page_pairs, options.node_modules)
    page_agree = page.agrees(page_pairs, (runs.ostrel_lookup, runs.marrick_lookup))
    if options.page_only:
        os.remove(made.huge)
        report.renew_page_results(options.results, page_file, page_pairs, page_agree)
        return
    answers, agree = runs.answers(made)
    runs.measure(options.runner, work)
    os.remove(made.huge)

    text = report.results(runs, made, answers, agree, page_pairs, page_agree,
                          commands.deliverables(build, page_file))
    text += [""] + measure_corpus()
    report.write(options.results, text)


if __name__ == "__main__":
    main()
