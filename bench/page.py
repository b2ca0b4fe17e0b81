# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The browser page: in headless Chromium, Firefox and WebKit, the time from
choosing an image to the answer on the page, as the page itself measures it,
for a 4 KiB and a 4 GiB image chosen in turn; whether the page's lookups
print what the native tools print; and each engine's version. The page's
size is among the deliverables (commands.deliverables).
"""
import os
import pathlib
import statistics
import subprocess

# The tests' driver of the browser page; bench/run puts tests/ on PYTHONPATH.
from harness import browser

from commands import answer

# The engines the page is measured in, by the names the results give them.
ENGINES = {"chromium": "Chromium", "firefox": "Firefox ESR", "webkit": "WebKit"}
SIZES = ("4 KiB", "4 GiB sparse")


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


def rows(inputs):
    """The page's rows by engine: for each lookup and listing, a pair of a
    4 KiB row and a 4 GiB row."""
    page_pairs = {}
    for engine in ENGINES:
        page_pairs[engine] = []
        for label, tool, address in (("ostrel lookup", "Ostrel", inputs.hex_rva),
                                     ("ostrel list", "Ostrel", None),
                                     ("marrick lookup", "Marrick", inputs.hex_offset),
                                     ("marrick list", "Marrick", None)):
            page_pairs[engine].append([PageRow("%s, %s" % (label, name), tool, path, address)
                                       for name, path in zip(SIZES, (inputs.small, inputs.huge))])
    return page_pairs


def measure(page_file, page_pairs, node_modules, rounds=40, warmup=5):
    """The times of every engine's rows, one engine after another."""
    for engine, pairs in page_pairs.items():
        page_times(page_file, pairs, rounds, warmup, engine, node_modules)


def agrees(page_pairs, lookups):
    """Whether the last line the page showed for each lookup (the rows of
    commands.Runs named lookups) is the last line its program prints, in
    every engine and on both images."""
    page_answers = {(engine, row.label): row.answer
                    for engine, pairs in page_pairs.items() for pair in pairs for row in pair}
    return all(page_answers[engine, "%s, %s" % (lookup.label, size)] == answer(lookup.argv)
               for engine in page_pairs
               for lookup in lookups
               for size in SIZES)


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
