#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""Runs the browser page (ostrel-marrick-<version>-browser.html) in headless
Chromium.

    run_browser.py e2e|hostile|page --page HTML --man PAGE.1 --work DIR
                   [--chromium P] [--chromedriver P] [--native-ostrel P --image P]

e2e, hostile: the case table's cases of the browser (harness/table.py says
how the page gives a case), on the page opened from disk (file://) once, each
read as the page shows it after the banner, and its exit status.
page: what the page promises besides: its controls and their names, the
keyboard alone, the chosen tool's summary, a dropped file, dropped text that
is no file, a file dragged and dropped for real (in Chromium alone, through its
DevTools protocol), a long pasted address and one that ends where the module's
memory ends, a narrow screen, a screenshot that is not blank, no request
that leaves it (from disk and from a web server), a Content-Security-Policy
that allows nothing else and is in force, and a word where the browser cannot
run the tools; with --native-ostrel and --image, a
real image (the Windows build's ostrel.exe) listed as the native ostrel
lists it.
Every part: each exit status the page shows is its number, then the meaning
that the man page's table gives it.
Without Chromium, its driver or Selenium, the runner says in one line what to
install and ends with the status that says so, a failure.
"""
import argparse
import base64
import hashlib
import http.server
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import threading
import time

from harness import browser, check, images, loopback, runtime, statuses as exits, table, ways
from harness.check import Result, TOOL_NAMES
from harness.man import rendered, section

# ------------------------------------------------------------------ statuses


def man_statuses(man):
    """The man page's EXIT STATUS section, rendered, on one line."""
    return " ".join(section(rendered(man), "EXIT STATUS").split())


def man_placeholders(man):
    """{status: the words in italics of its meaning}: the names that stand
    for a value (10's section i), which the page fills in from the message,
    read from the man page's roff source."""
    with open(man, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, status, in_meaning = {}, None, False
    for previous, line in zip([""] + lines, lines):
        if line.startswith(".SH "):
            in_meaning = False
            status = None if line != ".SH EXIT STATUS" else "section"
        elif status is not None and previous == ".TP" and re.fullmatch(r"\.B \d+", line):
            status, in_meaning = int(line.split()[1]), True
        elif in_meaning and (line == ".br" or line.startswith((".TP", ".PP"))):
            in_meaning = False
        elif in_meaning and re.match(r"\.I[RB]? ", line):
            word = line.split()[1].strip('"')
            found.setdefault(status, set()).add(word)
    return found


def meaning_problems(shown, statuses, output="", placeholders=None):
    """What is wrong with an exit status as the page shows it: the number,
    then the text that the man page's entry for it gives before its message,
    as a sentence, each name that stands for a value (placeholders,
    man_placeholders()) filled in."""
    match = browser.STATUS.fullmatch(shown)
    if not match:
        return ["the exit status shows as %r, not as its number and meaning" % shown]
    number, meaning = match.groups()
    unfilled = [word for word in sorted((placeholders or {}).get(int(number), ()))
                if re.search(r"(?<!\w)%s(?!\w)" % re.escape(word), meaning)]
    if re.search(r"\{\w+\}", meaning) or unfilled:
        return ["the exit status shows as %r, a word of its meaning not filled in" % shown]
    # A word that stands for a value (10's section) is filled in from the
    # message, the output's last line: its number there is the man page's name.
    said = re.escape(meaning[:-1])
    for value in set(re.findall(r"\d+", output.rstrip("\n").split("\n")[-1])):
        said = re.sub(r"\b%s\b" % value, lambda _: r"(?:%s|\w)" % value, said)
    if not meaning.endswith(".") or not re.search(
            r"(?:^| )%s %s[.:](?: |$)" % (number, said), statuses):
        return ["the exit status shows as %r, which is not the man page's meaning" % shown]
    return []


def result(shown_output, shown_status, statuses):
    """A check.Result of what the page shows (statuses: the man page's
    section and its placeholders, Statuses)."""
    return Result(browser.status_number(shown_status), shown_output.encode("utf-8"),
                  problems=meaning_problems(shown_status, statuses.text, shown_output,
                                            statuses.placeholders))


class Statuses:
    """What the man page says of the exit statuses: its EXIT STATUS section
    rendered on one line (text), and the words in italics of each meaning
    (placeholders)."""

    def __init__(self, man):
        self.text = man_statuses(man)
        self.placeholders = man_placeholders(man)


# --------------------------------------------------------------- the table


class Browser(ways.Host):
    """The page as a platform of the harness: one way, plain."""
    word = "Browser"

    def __init__(self, page, folder, table_, statuses):
        super().__init__({}, folder, table_)
        self.page, self.statuses = page, statuses
        self.gone = os.path.join(os.path.dirname(folder), os.path.basename(folder) + "-gone")
        # What a run cut short (a timeout, an interrupt) left behind.
        shutil.rmtree(self.gone, ignore_errors=True)
        self.gone_count = 0

    def way_plain(self, case, args):
        try:
            texts = [arg.decode("utf-8") for arg in args]
        except UnicodeDecodeError:
            texts = None
        if texts is None or len(texts) > 2 or texts[:1] == [""]:
            return [(None, Result(None, problems=[
                "the page gives an image and an address, by names in UTF-8, and nothing else: "
                "this case needs except [\"browser\"]"]))]
        name = texts[0] if texts else None
        address = texts[1] if len(texts) > 1 else None
        path = gone = None
        if name is not None:
            path = os.path.join(self.folder, name)
            if os.path.isdir(path) and self.page.engine == "firefox":
                # Firefox's WebDriver BiDi puts no folder into a file input.
                print("not run in Firefox: %s (its driver cannot choose a folder)" % case["id"])
                return []
            if not os.path.exists(path):
                # A file that is gone by the time the page reads it, in a
                # folder of its own, so that Chromium takes it for a new file.
                # It is not empty: Chromium reads nothing of an empty one.
                if "/" in name:
                    return [(None, Result(None, problems=["a file that is gone has no folder"]))]
                self.gone_count += 1
                folder = os.path.join(self.gone, str(self.gone_count))
                os.makedirs(folder)
                gone = path = os.path.join(folder, name)
                with open(gone, "wb") as f:
                    f.write(b"MZ")
        try:
            shown = self.page.run(TOOL_NAMES[case["tool"]], path, address)
            if gone:
                os.remove(gone)
                self.page.run_again()
                shown = self.page.read()
        except Exception as error:  # a page that never answers fails the case, not the run
            return [(None, Result(None, problems=["the page: %s" % error]))]
        return [(None, result(*shown, self.statuses))]


def open_page(options, url, **more):
    """The page in a browser of the engine that the options name."""
    if options.engine == "chromium":
        more.update(chromium=options.chromium, chromedriver=options.chromedriver)
    elif options.engine == "firefox":
        more.update(firefox=options.firefox)
    else:
        more.update(webkit_driver=options.webkit_driver)
    return browser.Page(url, options.engine, options.node_modules, **more)


def run_table(options, part, url, folder, statuses, tally):
    cases = table.load()
    runs = table.select(cases, part, "browser")
    for problem in images.write_fixtures(cases, folder, "browser", [case for case, _ in runs]):
        tally.report("images", [problem])
    try:
        page = open_page(options, url)
    except AssertionError as error:
        tally.report("the controls' names and roles", [str(error)])
        return
    host = Browser(page, folder, cases, statuses)
    try:
        check.check_all(ways.run_all(host, runs), host.word, tally, host.folder_name())
    finally:
        page.close()
        images.remove_sparse(cases, folder)
        shutil.rmtree(host.gone, ignore_errors=True)


# ---------------------------------------------------------------- the page


def case_of(cases, case_id):
    return next(case for case in cases["cases"] if case["id"] == case_id)


def case_problems(case, shown, statuses):
    """What the page shows, checked against a case of the table."""
    return check.check(case, "plain", result(*shown, statuses), "Browser")


def screenshot_problems(page, work):
    """The page after a run, as a screenshot: not one colour, and text in the
    output's box."""
    data = page.driver.screenshot()
    with open(os.path.join(work, "page.png"), "wb") as f:
        f.write(data)
    from PIL import Image
    shot = Image.open(io.BytesIO(data)).convert("RGB")
    width, height = shot.size
    count, background = max(shot.getcolors(width * height))
    problems = []
    if width * height - count < width * height // 200:
        problems.append("the screenshot (page.png) is nearly all one colour")
    box = page.script(
        "const r = arguments[0].getBoundingClientRect();"
        " return [r.left, r.top, r.right, r.bottom];",
        page.controls["output"])
    left, top, right, bottom = (int(v) for v in box)
    inside = shot.crop((max(left, 0), max(top, 0), min(right, width), min(bottom, height)))
    inked = sum(n for n, pixel in inside.getcolors(width * height) if pixel != background)
    if inked < 500:
        problems.append("the output's box shows %d pixels of text in page.png" % inked)
    return problems


def focused(page):
    """The key of the control that has the focus, or what else has it."""
    keys = list(page.controls)
    at = page.script("return [...arguments].indexOf(document.activeElement)",
                     *page.controls.values())
    return keys[at] if at >= 0 else page.script(
        "return document.activeElement.id || document.activeElement.tagName")


def keyboard_problems(page, cases, folder, statuses):
    """From the page as it opens, with the image chosen: Tab reaches the tool,
    the image, the address and the output in that order, the arrow keys
    choose the tool, Space on the image opens the file chooser (its click,
    held back here, as no chooser can be shown) and the address is typed."""
    page.open(page.url)
    page.choose_image(os.path.join(folder, "basic.exe"))
    page.read()
    page.script("""
        window.chooserOpened = 0;
        arguments[0].addEventListener("click", event => {
          chooserOpened++;
          event.stopImmediatePropagation();
          event.preventDefault();
        }, {capture: true});
        document.activeElement.blur();""", page.controls["image"])
    problems = []
    steps = [("Tab", "tool"), ("ArrowDown", "tool"), ("Tab", "image"), (" ", "image"),
             ("Tab", "address"), ("410", "address"), ("Tab", "output"),
             ("Shift+Tab", "address")]
    for keys, name in steps:
        page.driver.keys([keys] if len(keys) == 1 or "+" in keys or keys[0].isupper()
                         else list(keys))
        if focused(page) != name:
            problems.append("after %r the focus is on %r, not %r" % (keys, focused(page), name))
    if page.script("return chooserOpened") != 1:
        problems.append("Space on the image opened the chooser %d times, not once"
                        % page.script("return chooserOpened"))
    page.tool, page.address = "Marrick", "410"
    return problems + case_problems(case_of(cases, "lookup-marrick"), page.read(), statuses)


def drop_problems(page, cases, folder, statuses):
    """A file dropped on the page is the image."""
    page.run("Ostrel", page.image, None)
    with open(os.path.join(folder, "basic.exe"), "rb") as f:
        data = base64.b64encode(f.read()).decode()
    page.script("""
        const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
        const dropped = new DataTransfer();
        dropped.items.add(new File([bytes], "dropped.exe"));
        document.body.dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, bubbles: true,
                                                           cancelable: true}));""", data)
    page.image = "dropped"
    return case_problems(case_of(cases, "list-ostrel"), page.read(), statuses)


def text_drop_problems(page, cases, folder, statuses):
    """Text and a link dropped on the page, no file: the image stays chosen
    and the output as it was."""
    shown = page.run("Ostrel", os.path.join(folder, "basic.exe"), None)
    problems = case_problems(case_of(cases, "list-ostrel"), shown, statuses)
    page.script("""
        const dropped = new DataTransfer();
        dropped.setData("text/plain", "basic.exe");
        dropped.setData("text/uri-list", "file:///basic.exe");
        document.body.dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, bubbles: true,
                                                           cancelable: true}));""")
    chosen = page.script(
        "return Array.from(arguments[0].files, file => file.name)", page.controls["image"])
    if chosen != ["basic.exe"]:
        problems.append("after the drop the image chosen is %r" % chosen)
        page.image = "dropped"  # the next test chooses its image again
    return problems + case_problems(case_of(cases, "list-ostrel"), page.read(), statuses)


def summary_problems(page, man):
    """Under the tool's choice, the summary of the tool chosen, as its man
    page's NAME gives it: on screen, and as the choice's description, which
    a screen reader gives with it (aria-describedby)."""
    problems = []
    for tool, name in TOOL_NAMES.items():
        page.choose_tool(name)
        page.read()
        summary = " ".join(section(rendered(os.path.join(os.path.dirname(man), tool + ".1")),
                                   "NAME").split()).split(" - ", 1)[1]
        texts = page.script("""
            return (arguments[0].getAttribute("aria-describedby") || "").split(/\\s+/)
                .filter(id => id).map(id => document.getElementById(id))
                .map(element => element && element.checkVisibility() ? element.textContent : null)""",
                            page.controls["tool"])
        if summary not in texts:
            problems.append("with %s chosen, the tool's description shows %r, not %r" % (
                name, texts, summary))
    return problems


def memory_edge_problems(page, cases, folder, statuses):
    """An address that ends exactly at the end of the module's memory as it
    starts: it reaches the tool whole, its last character too. The arguments
    lie one after the other, each NUL-ended, from where the module's own data
    ends; a probe instance of the module, run without arguments, gives where
    that is (where it asks for the first) and the memory's size."""
    start, end = page.script("""
        const option = Array.from(arguments[0].options).find(o => o.value === "ostrel");
        const bytes = Uint8Array.from(atob(option.dataset.module), c => c.charCodeAt(0));
        let start = null;
        const page = {
          argument(index, offset, room) {
            if (start === null) start = offset;
            return -1;
          },
          read() { return -1; },
          write() {},
        };
        const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes), {page});
        const end = instance.exports.memory.buffer.byteLength;
        instance.exports.run();
        return [start, end];""", page.controls["tool"])
    name = "basic.exe"
    if start is None or end - start < len(name) + 1 + 4:
        return ["the module asks for its first argument at %r, of %r bytes" % (start, end)]
    length = end - start - (len(name) + 1)
    text = "0" * (length - 4) + "1010"
    page.run("Ostrel", os.path.join(folder, name), None)
    page.script(
        "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'));",
        page.controls["address"], text)
    page.address = text
    return case_problems(case_of(cases, "lookup-ostrel"), page.read(), statuses)


def long_address_problems(page, cases, folder, statuses):
    """An address pasted whole, 100,000 characters: zeros, then 1010. It
    reaches the tool whole, so the answer is that of 1010."""
    text = "0" * 99996 + "1010"
    page.run("Ostrel", os.path.join(folder, "basic.exe"), None)
    page.script(
        "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'));",
        page.controls["address"], text)
    page.address = text
    return case_problems(case_of(cases, "lookup-ostrel"), page.read(), statuses)


def real_image_problems(page, native, image):
    """A real image listed on the page as the native ostrel lists it, after
    the banner, and with its status."""
    done = subprocess.run([native, image], stdout=subprocess.PIPE)
    output, shown = page.run("Ostrel", image, None)
    want = done.stdout.decode("utf-8", "replace").split("\n", 4)[4:]
    got = output.split("\n", 4)[4:]
    problems = [] if got == want else ["the page lists %r, ostrel %r" % (got, want)]
    if browser.status_number(shown) != done.returncode:
        problems.append("the page ends with %r, ostrel with %d" % (shown, done.returncode))
    return problems


def narrow_problems(page):
    """On a phone's screen, 360 pixels wide, nothing is wider than the
    screen: the output scrolls in its own box."""
    page.driver.window(360, 740)
    try:
        widths = page.script("""
            const [output, ...controls] = arguments;
            const boxes = controls.map(e => e.getBoundingClientRect());
            return [innerWidth, document.documentElement.scrollWidth,
                    Math.min(...boxes.map(b => b.left)), Math.max(...boxes.map(b => b.right)),
                    output.scrollWidth];""",
            page.controls["output"], *page.controls.values())
    finally:
        page.driver.window(1000, 800)
    screen, page_width, left, right, output_width = widths
    problems = []
    # WebKit's MiniBrowser keeps its window some 450 pixels wide at least:
    # still below 30rem, where the page's narrow layout starts.
    if screen > (480 if page.engine == "webkit" else 360) or page_width > screen or left < 0 or right > screen:
        problems.append("on a screen %d pixels wide the page is %d wide, its controls from %d "
                        "to %d" % (screen, page_width, left, right))
    if output_width <= screen:
        problems.append("the output (%d pixels) was not wider than the screen: nothing shown"
                        % output_width)
    return problems


def network_problems(page, url):
    """Every request that the page, its worker or anything in it asked for in
    the session (Chromium's network log, which shows what the browser's own
    pages ask for too) is of the page's own file or of one of its blob: URLs,
    and the page saw no resource load."""
    problems = []
    requests = 0
    for entry in page.driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] != "Network.requestWillBeSent":
            continue
        made_by = message["params"].get("documentURL", "")
        if made_by.startswith(("chrome:", "chrome-untrusted:")):
            continue  # the browser's own start page
        requests += 1
        requested = message["params"]["request"]["url"]
        if requested != url and not requested.startswith("blob:"):
            problems.append("a request of %s" % requested)
    if requests == 0:
        problems.append("the network log shows not even the page")
    loaded = page.driver.execute_script("return performance.getEntriesByType('resource').length")
    if loaded:
        problems.append("the page loaded %d resources" % loaded)
    return problems


class Server:
    """A web server on this machine that serves a folder and records every
    request's path."""

    def __init__(self, folder):
        self.requests = []
        requests = self.requests

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                requests.append(self.path)

        self.server = http.server.ThreadingHTTPServer((loopback.address(), 0), Handler)
        self.url = loopback.page_address(self.server)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def served_problems(page, page_file, cases, folder, statuses):
    """The page from a web server works as from disk, and the server sees
    one request: the page."""
    server = Server(os.path.dirname(page_file))
    try:
        page.open(server.url + os.path.basename(page_file))
        problems = case_problems(case_of(cases, "lookup-ostrel"),
                                 page.run("Ostrel", os.path.join(folder, "basic.exe"), "1010"),
                                 statuses)
        want = ["/" + os.path.basename(page_file)]
        if server.requests != want:
            problems.append("the server saw %r, expected %r" % (server.requests, want))
        return problems
    finally:
        server.close()


def policy_problems(page, page_file):
    """The page is one file under 32 KiB, and its Content-Security-Policy:
    nothing but the page's one script and one style, its modules, its worker from a blob: URL and its icon from a
    data: URL, each by its hash where it is inline."""
    if os.path.getsize(page_file) >= 32 * 1024:
        return ["the page is %d bytes, not under 32 KiB" % os.path.getsize(page_file)]
    with open(page_file, encoding="utf-8") as f:
        html = f.read()
    found = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', html)
    if not found:
        return ["the page has no Content-Security-Policy"]
    policy = {}
    for directive in found.group(1).split(";"):
        words = directive.split()
        policy[words[0]] = words[1:]

    def digest(tag):
        text = re.search(r"<%s>(.*?)</%s>" % (tag, tag), html, re.S).group(1)
        return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()
    want = {"default-src": ["'none'"], "script-src": [digest("script"), "'wasm-unsafe-eval'"],
            "style-src": [digest("style")], "worker-src": ["blob:"], "img-src": ["data:"],
            "base-uri": ["'none'"], "form-action": ["'none'"]}
    if policy != want:
        return ["the policy is %r, expected %r" % (policy, want)]
    if len(re.findall(r"<script\b", html)) != 1 or len(re.findall(r"<style\b", html)) != 1:
        return ["the page has more than one script or style"]
    return []


def enforced_problems(page, page_file):
    """The policy is in force: a fetch, a beacon, an image, a script, a style
    sheet, a frame and a worker that the page would load from a web server
    on this machine are refused, and the server sees none of them."""
    server = Server(os.path.dirname(page_file))
    try:
        page.open(pathlib.Path(page_file).as_uri())
        refused = page.script("""
          return new Promise(done => {
            const base = arguments[0];
            let refused = 0;
            document.addEventListener("securitypolicyviolation", () => refused++);
            fetch(base + "fetch").catch(() => {});
            navigator.sendBeacon(base + "beacon", "x");
            new Image().src = base + "image";
            for (const [tag, attribute] of [["script", "src"], ["link", "href"],
                                            ["iframe", "src"]]) {
              const element = document.createElement(tag);
              if (tag === "link") element.rel = "stylesheet";
              element[attribute] = base + tag;
              document.body.append(element);
            }
            // A worker refused is an error thrown (Chromium) or an error event.
            try { new Worker(base + "worker").onerror = () => refused++; } catch (error) { refused++; }
            setTimeout(() => done(refused), 1500);
          });""", server.url)
        problems = []
        if server.requests:
            problems.append("the server saw %r" % server.requests)
        if refused < 7:
            problems.append("%d of 7 loads were refused by the policy" % refused)
        return problems
    finally:
        server.close()


def without_webassembly_problems(options, url):
    """In a browser that cannot run the modules (here: Chromium without its
    JavaScript compiler, as a locked-down browser's policy may have it, which
    turns WebAssembly off) the page says so where the exit status would be."""
    page = open_page(options, url, flags=["--js-flags=--jitless"])
    try:
        output, shown = page.shown
        if output or not shown.startswith("none: the tools need WebAssembly, which this browser "
                                          "does not run here ("):
            return ["the page shows %r and the status %r" % (output[:200], shown)]
        return []
    finally:
        page.close()


# ------------------------------------------------- Chromium alone: real drags


def real_drop_problems(page, cases, folder, statuses, url):
    """A file dragged onto the page and dropped as a person does it, through
    Chromium's DevTools protocol (Input.dispatchDragEvent): the browser drops
    it on the page only where the page takes the drag (cancels dragover), and
    then it is the image. A synthetic drop event cannot show that."""
    none = case_of(cases, "no-arguments")
    problems = case_problems(none, page.run(TOOL_NAMES[none["tool"]], None, None), statuses)
    x, y = page.driver.execute_script("""
        const box = arguments[0].getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2]""", page.controls["output"])
    data = {"items": [], "files": [os.path.join(folder, "basic.exe")], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.driver.execute_cdp_cmd("Input.dispatchDragEvent",
                                    {"type": kind, "x": x, "y": y, "data": data})
    page.image = "dropped"
    # The drop reaches the page after the protocol's call returns: its run
    # starts once the image holds a file.
    from selenium.webdriver.support.ui import WebDriverWait
    try:
        WebDriverWait(page.driver, 10).until(
            lambda driver: driver.execute_script("return arguments[0].files.length",
                                                 page.controls["image"]))
    except Exception:
        problems.append("the dropped file never became the image")
    if page.driver.current_url != url:
        problems.append("after the drop the tab shows %s" % page.driver.current_url)
    listing = case_of(cases, "list-" + none["tool"])
    return problems + case_problems(listing, page.read(), statuses)


# ------------------------------------------------------ for every person

# What axe-core checks: WCAG 2.0, 2.1 and 2.2, levels A and AA.
WCAG = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"]


def axe_problems(page):
    """axe-core's violations of WCAG 2.2 A and AA on the page as it stands."""
    page.axe()
    found = page.script("return axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}})"
                        ".then(r => r.violations.map(v => v.id + ': ' + v.help + ' ('"
                        " + v.nodes.map(n => n.target.join(' ')).join(', ') + ')'))", WCAG)
    return ["axe-core: %s" % violation for violation in found]


# A person's pace at the keyboard: seconds from one key to the next.
PACE = 0.35


def told_problems(page, cases, folder, statuses):
    """A screen reader is told the answer once, when the person has stopped
    typing or chosen a file: the page's one live region (the exit status is
    shown, not told) takes the result line or the message, or a listing's
    status, once per answer: nothing as the page opens, not at every key
    (typed at a person's pace), and not again when the focus leaves the
    address. Everything the region said is read, in order."""
    page.open(page.url)
    page.read()
    time.sleep(1.5)  # what the page would tell as it opens, it tells by now
    live = page.script("""
        return [...document.querySelectorAll("body *")].filter(element => {
          const role = element.getAttribute("role") || (element.tagName === "OUTPUT" ? "status" : "");
          const live = element.getAttribute("aria-live")
            || ({status: "polite", alert: "assertive", log: "polite"})[role] || "off";
          return live !== "off";
        }).map(element => element.id || element.tagName);""")
    if len(live) != 1:
        return ["the page has %d live regions (%r), not one that tells the answer"
                % (len(live), live)]
    opening = page.script("return document.getElementById(arguments[0]).textContent", live[0])
    problems = ["as it opens the page tells %r" % opening] if opening else []
    page.choose_tool("Ostrel")  # which Firefox's driver chooses again, a change that is told
    page.read()
    time.sleep(2)
    page.script("""
        const told = document.getElementById(arguments[0]);
        window.toldTexts = [];
        new MutationObserver(() => told.textContent && toldTexts.push(told.textContent))
          .observe(told, {childList: true, characterData: true, subtree: true});""", live[0])

    def settled(count):
        """What was told, once count texts were and nothing more comes."""
        deadline = time.monotonic() + 60
        while len(page.script("return toldTexts")) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(2)  # the page tells nothing more
        return page.script("return toldTexts")
    # A fault of the file with no address: its message, not the status.
    fault = case_of(cases, "not-mz")
    shown = page.run(TOOL_NAMES[fault["tool"]], os.path.join(folder, *fault["args"]), None)
    problems += case_problems(fault, shown, statuses)
    want = fault["stdout"][-1:]
    got = settled(1)
    if got != want:
        problems.append("%s chosen is told as %r, not %r" % (fault["args"][0], got, want))
    listing = page.run("Ostrel", os.path.join(folder, "basic.exe"), None)
    problems += case_problems(case_of(cases, "list-ostrel"), listing, statuses)
    want.append(listing[1])
    got = settled(2)
    if got[1:] != want[1:]:
        problems.append("a listing chosen is told as %r, not %r" % (got[1:], want[1:]))
    # Key by key at a person's pace: each key runs the tool, and only the
    # last answer is told.
    page.type_address("0x1010", pace=PACE)
    shown = page.read()
    problems += case_problems(case_of(cases, "lookup-ostrel"), shown, statuses)
    want.append(shown[0].rstrip("\n").split("\n")[-1])
    got = settled(3)
    if got[2:] != want[2:]:
        problems.append("0x1010 typed at %d ms a key is told as %r, not %r"
                        % (PACE * 1000, got[2:], want[2:]))
    # The focus leaves the address, which is as it was: nothing more is told.
    page.driver.keys(["Tab"])
    got = settled(3)
    if got[3:]:
        problems.append("leaving the address by Tab tells %r again" % got[3:])
    page.type_address("")
    return problems


def channels(color):
    """The red, green, blue and alpha of a computed colour, rgb() or rgba()."""
    values = [float(c) for c in re.findall(r"[\d.]+", color)]
    return values[:3] + (values[3:4] or [1.0])


def luminance(color):
    """The relative luminance of an opaque colour (channels())."""
    linear = [c / 255 / 12.92 if c <= 10 else ((c / 255 + 0.055) / 1.055) ** 2.4
              for c in color[:3]]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(ring, back):
    """The contrast of a ring's colour, laid over the background, with it."""
    ring, back = channels(ring), channels(back)
    alpha = ring[3]
    ring = [alpha * r + (1 - alpha) * b for r, b in zip(ring, back)]
    high, low = sorted((luminance(ring), luminance(back)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def ring_problems(page, scheme):
    """The focus ring of each control reached by Tab has at least 3:1
    against the page's background around it."""
    problems, seen = [], set()
    page.open(page.url)  # Tab from the page's start, which it never leaves
    for _ in range(4):
        page.driver.keys(["Tab"])
        key = focused(page)
        seen.add(key)
        style, width, ring, back = page.script("""
            const ring = getComputedStyle(document.activeElement);
            return [ring.outlineStyle, ring.outlineWidth, ring.outlineColor,
                    getComputedStyle(document.documentElement).backgroundColor];""")
        if channels(back)[3] < 1:
            problems.append("in the %s scheme the page has no background of its own (%s), so "
                            "that the focus ring's contrast is the browser's" % (scheme, back))
            break
        ratio = contrast(ring, back)
        if style in ("none", "hidden") or float(width[:-2] or 0) < 2 or ratio < 3:
            problems.append("in the %s scheme the focus ring of %s is %s %s %s on %s (%.2f:1)"
                            % (scheme, key, width, style, ring, back, ratio))
    if seen != {"tool", "image", "address", "output"}:
        problems.append("Tab reached %s" % sorted(seen))
    return problems


def scheme_problems(options, url, cases, folder, statuses, scheme):
    """The page in a dark or forced-colour scheme: its focus ring, and axe's
    check of it after a lookup."""
    page = open_page(options, url, scheme=scheme)
    try:
        if not page.script("return matchMedia(arguments[0]).matches",
                           {"dark": "(prefers-color-scheme: dark)",
                            "forced": "(forced-colors: active)"}[scheme]):
            return ["the page is not in the %s scheme" % scheme]
        shown = page.run("Ostrel", os.path.join(folder, "basic.exe"), "1010")
        return (case_problems(case_of(cases, "lookup-ostrel"), shown, statuses)
                + ring_problems(page, scheme) + (axe_problems(page) if scheme == "dark" else []))
    finally:
        page.close()


def cancel_problems(page, cases, folder, statuses):
    """The file chooser opened again and closed without a choice (a click of
    the pointer on the image, whose chooser each engine's driver closes at
    once) keeps the image chosen: the address typed next is looked up in
    it."""
    page.open(page.url)
    problems = case_problems(case_of(cases, "list-ostrel"),
                             page.run("Ostrel", os.path.join(folder, "basic.exe"), None), statuses)
    page.script("""
        window.chooserClosed = 0;
        arguments[0].addEventListener("cancel", () => chooserClosed++);
        arguments[0].addEventListener("change", () => chooserClosed++);""",
                page.controls["image"])
    page.driver.click(page.controls["image"])
    deadline = time.monotonic() + 10
    while not page.script("return chooserClosed") and time.monotonic() < deadline:
        time.sleep(0.05)
    if not page.script("return chooserClosed"):
        problems.append("the chooser opened by a click never closed")
    chosen = page.script(
        "return Array.from(arguments[0].files, file => file.name)", page.controls["image"])
    if chosen != ["basic.exe"]:
        problems.append("after the chooser closed without a choice, the image chosen is %r"
                        % chosen)
    page.type_address("1010")
    return problems + case_problems(case_of(cases, "lookup-ostrel"), page.read(), statuses)


def again_problems(page, cases, folder, statuses):
    """The same file chosen again is read anew: one that has changed since
    it was first chosen gives its new answer."""
    again = os.path.join(folder, "again")
    os.makedirs(again, exist_ok=True)
    path = os.path.join(again, "same.exe")
    shutil.copy(os.path.join(folder, "basic.exe"), path)
    problems = case_problems(case_of(cases, "list-ostrel"), page.run("Ostrel", path, None),
                             statuses)
    # Unchanged, it runs again: the output is marked busy once more.
    page.script("""
        window.runsStarted = 0;
        new MutationObserver(records => runsStarted += records.filter(
            record => record.oldValue === "false").length)
          .observe(arguments[0], {attributes: true, attributeFilter: ["aria-busy"],
                                  attributeOldValue: true});""",
                page.controls["output"])
    page.choose_image(path, again=True)
    problems += case_problems(case_of(cases, "list-ostrel"), page.read(), statuses)
    if page.script("return runsStarted") < 1:
        problems.append("the same file chosen again ran nothing")
    # Changed on disk, and run again without choosing it again: an engine
    # that reads it no more (status 3) is said to under the status, and the
    # page says to choose it again, also in what it tells.
    shutil.copy(os.path.join(folder, "dosprog.exe"), path)
    page.run_again()
    output, shown = page.read()
    unread = page.script("""
        const hint = [...document.querySelectorAll("main p")].find(
          p => !p.hidden && /choose it again/i.test(p.textContent));
        return hint ? hint.textContent : null;""")
    if browser.status_number(shown) == exits.CANNOT_OPEN and not unread:
        problems.append("the file changed since it was chosen shows %r with no word to choose it "
                        "again" % shown)
    if browser.status_number(shown) != exits.CANNOT_OPEN and unread:
        problems.append("the page says %r, but shows %r" % (unread, shown))
    if unread:
        deadline = time.monotonic() + 5
        told = ""
        while unread not in told and time.monotonic() < deadline:
            time.sleep(0.05)
            told = page.script("return document.querySelector('[aria-live=polite]').textContent")
        if unread not in told:
            problems.append("the page tells %r, without %r" % (told, unread))
    # Changed since, and chosen again, it gives its new answer.
    page.choose_image(path, again=True)
    output, shown = page.read()
    want = case_of(cases, "list-ostrel")
    if browser.status_number(shown) == want["status"]:
        problems.append("the file chosen again still shows %r" % shown)
    return problems


def scriptless_problems(options, url):
    """With JavaScript off the page offers none of its controls, says why,
    and shows nothing marked busy."""
    page = open_page(options, url, scripts=False)
    try:
        shown = page.visible()
        problems = []
        for what in ("select", "input", "output", "pre", "[aria-busy=true]"):
            if what in shown["elements"]:
                problems.append("with JavaScript off the page shows %s" % what)
        if "turn JavaScript on" not in shown["text"]:
            problems.append("with JavaScript off the page says %r" % shown["text"])
        return problems
    finally:
        page.close()


def run_page(options, url, folder, statuses, tally):
    cases = table.load()
    for problem in images.write_fixtures(cases, folder, "browser"):
        tally.report("images", [problem])
    chromium = options.engine == "chromium"
    try:
        page = open_page(options, url, **({"log_network": True} if chromium else {}))
    except AssertionError as error:  # the controls' names
        tally.report("the controls' names and roles", [str(error)])
        return
    try:
        tally.report("the controls' names and roles", [])
        options_shown = page.script("return [...arguments[0].options].map(o => o.text)",
                                    page.controls["tool"])
        tally.report("the tools to choose", [] if options_shown == list(TOOL_NAMES.values()) else
                     ["the tools are %r" % options_shown])
        tally.report("opened from disk, with no image",
                     ([] if url.startswith("file:") and page.url == url else
                      ["the page is at %s" % page.url]) +
                     case_problems(case_of(cases, "no-arguments"), page.shown, statuses))
        tally.report("axe-core, the page as it opens", axe_problems(page))
        shown = page.run("Ostrel", os.path.join(folder, "basic.exe"), None)
        tally.report("a listing", case_problems(case_of(cases, "list-ostrel"), shown, statuses))
        tally.report("axe-core, after a listing", axe_problems(page))
        shown = page.run("Ostrel", os.path.join(folder, "basic.exe"), "1010")
        tally.report("a lookup", case_problems(case_of(cases, "lookup-ostrel"), shown, statuses))
        tally.report("axe-core, after a lookup", axe_problems(page))
        tally.report("the focus ring in the light scheme", ring_problems(page, "light"))
        shown = page.run("Ostrel", os.path.join(folder, "basic.exe"), None)
        tally.report("a screenshot after a listing", screenshot_problems(page, folder))
        tally.report("the keyboard alone", keyboard_problems(page, cases, folder, statuses))
        tally.report("the answer told once", told_problems(page, cases, folder, statuses))
        tally.report("the same file chosen again", again_problems(page, cases, folder, statuses))
        tally.report("the chooser closed without a choice",
                     cancel_problems(page, cases, folder, statuses))
        tally.report("a dropped file", drop_problems(page, cases, folder, statuses))
        if chromium:  # a drag through Chromium's DevTools protocol
            tally.report("a file dragged and dropped (DevTools)",
                         real_drop_problems(page, cases, folder, statuses, url))
        tally.report("dropped text and a link, no file",
                     text_drop_problems(page, cases, folder, statuses))
        tally.report("the tool's summary", summary_problems(page, options.man))
        tally.report("an address that ends where the memory ends",
                     memory_edge_problems(page, cases, folder, statuses))
        tally.report("a pasted address of 100,000 characters",
                     long_address_problems(page, cases, folder, statuses))
        if options.image:
            tally.report("a real image, as ostrel lists it",
                         real_image_problems(page, options.native_ostrel, options.image))
        tally.report("a narrow screen", narrow_problems(page))
        if chromium:  # the network log is Chromium's
            tally.report("no request leaves the page", network_problems(page, url))
        tally.report("from a web server", served_problems(page, options.page, cases, folder,
                                                          statuses))
        tally.report("the Content-Security-Policy", policy_problems(page, options.page))
        tally.report("the policy in force", enforced_problems(page, options.page))
    finally:
        page.close()
    for scheme in browser.SCHEMES[options.engine]:
        tally.report("the %s scheme" % scheme,
                     scheme_problems(options, url, cases, folder, statuses, scheme))
    if options.engine != "webkit":  # WebKit's driver cannot turn scripts off
        tally.report("JavaScript off", scriptless_problems(options, url))
    if chromium:
        tally.report("a browser without WebAssembly", without_webassembly_problems(options, url))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["e2e", "hostile", "page"])
    parser.add_argument("--page", required=True)
    parser.add_argument("--man", required=True, help="a built man page, for the statuses")
    parser.add_argument("--work", required=True)
    parser.add_argument("--engine", choices=sorted(browser.ENGINES), default="chromium")
    parser.add_argument("--node-modules", help="npm's packages (tests/harness/npm), installed")
    parser.add_argument("--chromium", default=browser.CHROMIUM)
    parser.add_argument("--chromedriver", default=browser.CHROMEDRIVER)
    parser.add_argument("--firefox", default=browser.FIREFOX)
    parser.add_argument("--webkit-driver", default=browser.WEBKIT_DRIVER)
    parser.add_argument("--native-ostrel", help="the native ostrel, which lists --image too")
    parser.add_argument("--image", help="a real image for the page part")
    options = parser.parse_args()
    files = {"chromium": (options.chromium, options.chromedriver),
             "firefox": (options.firefox, browser.NODE),
             "webkit": (options.webkit_driver, "xvfb-run")}[options.engine]
    found = browser.lacking(options.engine, options.node_modules, files)
    if found:
        print(browser.missing("%s browser" % options.engine, found, options.engine))
        return runtime.MISSING
    if options.engine == "webkit" and "OSTREL_XVFB" not in os.environ:
        # WebKit's MiniBrowser runs on a display: one of xvfb-run's own.
        os.environ["OSTREL_XVFB"] = "1"
        return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable]
                              + sys.argv).returncode
    options.page = os.path.abspath(options.page)
    url = pathlib.Path(options.page).as_uri()
    folder = os.path.abspath(options.work)
    shutil.rmtree(folder, ignore_errors=True)
    statuses = Statuses(options.man)
    tally = check.Tally()
    if options.part == "page":
        run_page(options, url, folder, statuses, tally)
    else:
        run_table(options, options.part, url, folder, statuses, tally)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
