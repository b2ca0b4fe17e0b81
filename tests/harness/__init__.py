# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The end-to-end test harness, shared by every runner.

- table: the one case table (cases.json) and what a case means;
- images: the images the table describes, written into a folder;
- ways: the ways a program is run on the host (plain, on a terminal, an image
  through a pipe or a FIFO, into a full disk, into a closed pipe, into a file),
  written once for the native and the Windows programs;
- check: what a run must give, and the report;
- runtime: the emulators that run programs of other CPUs, and the line a
  test that lacks one prints;
- wine_console: what Wine's console shows, read out of its drawing on a
  terminal;
- browser: the browser page in headless Chromium, driven through its
  controls' accessible names;
- man: the man page as mandoc renders it, in sections;
- loopback: this machine's loopback address, as its configuration names it,
  for the servers the runners start (DOSBox's null modem, the web server).

Each runner (tests/e2e/run_native.py, tests/e2e/run_dosbox.py,
tests/win32/run_win32.py, tests/e2e/run_browser.py) is an adapter: it runs
one program with some arguments in one of these ways and hands back the
status and the bytes.
The tests import the package with tests/ on PYTHONPATH (ctest sets it).
"""
