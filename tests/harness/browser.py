# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The browser page (platform/browser.html) in headless Chromium, driven as a
person drives it: its controls found by their accessible names, the tool
chosen, an image chosen in the file input, the address typed; the output and
the exit status read as the page shows them, once no run is under way.

Debian's chromium, chromium-driver and python3-selenium run it, and
python3-pil reads its screenshots. A test that
lacks them says so in one line and ends with runtime.MISSING, which ctest
takes as a skip (scripts/test installs them, and fails on a skip).
"""
import importlib.util
import os
import re
import shutil
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PACKAGES = "chromium, chromium-driver, python3-selenium, python3-pil"
# The page's controls: their accessible names and roles, as Chromium gives
# them to screen readers.
CONTROLS = {"tool": ("Tool", "combobox"), "image": ("Image", "button"),
            "address": ("Address", "textbox"), "status": ("Exit status", "status"),
            "output": ("Output", "region")}
# The exit status as the page shows it: the number first, then its meaning.
STATUS = re.compile(r"(\d+): (.+)", re.S)


def lacking(chromium=CHROMIUM, chromedriver=CHROMEDRIVER):
    """What of Chromium, its driver and Selenium this machine lacks."""
    found = [path for path in (chromium, chromedriver) if not os.access(path, os.X_OK)]
    for module, name in (("selenium", "Python's selenium"), ("PIL", "Python's PIL")):
        if importlib.util.find_spec(module) is None:
            found.append(name)
    return found


def missing(tests, found):
    """The line a test that lacks what lacking() found prints."""
    return ("The %s tests are skipped, as this machine lacks %s: install Debian's %s "
            "(or run scripts/test, which also runs every test)." % (tests, " and ".join(found),
                                                                    PACKAGES))


class Page:
    """One headless Chromium with the page open (flags: more of Chromium's
    command line); each run changes what differs from the run before and
    reads what the page then shows."""

    def __init__(self, url, chromium=CHROMIUM, chromedriver=CHROMEDRIVER, log_network=False,
                 flags=()):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="ostrel-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        # As root Chromium runs only without its sandbox; the rest keeps it
        # from reaching out on its own (updates, sync, first-run pages).
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-default-apps", "--window-size=1000,800",
                         "--user-data-dir=" + self.profile) + tuple(flags):
            options.add_argument(argument)
        if log_network:
            options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        try:
            self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.open(url)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url):
        """Opens the page and finds its controls, each the one element of
        its name and role (AssertionError says which are not)."""
        from selenium.webdriver.common.by import By
        self.driver.get(url)
        named = {}
        for element in self.driver.find_elements(By.CSS_SELECTOR, "body *"):
            named.setdefault((element.accessible_name, element.aria_role), []).append(element)
        self.controls, problems = {}, []
        for key, control in CONTROLS.items():
            elements = named.get(control, [])
            if len(elements) != 1:
                problems.append("%d elements are a %s named %r" % (len(elements), control[1],
                                                                   control[0]))
            else:
                self.controls[key] = elements[0]
        if problems:
            raise AssertionError("; ".join(problems))
        self.shown = self.read()
        self.tool, self.image, self.address = None, None, ""

    def choose_tool(self, name):
        """Chooses the tool of that name ("Ostrel") if another one is chosen."""
        from selenium.webdriver.support.ui import Select
        if self.tool != name:
            Select(self.controls["tool"]).select_by_visible_text(name)
            self.tool = name

    def choose_image(self, path):
        """Chooses the file (or folder) at path, or none."""
        if self.image == path:
            return
        if path is None:
            self.controls["image"].clear()
        else:
            self.controls["image"].send_keys(path)
        self.image = path

    def type_address(self, text):
        """Empties the address field if it holds another text, and types text."""
        if self.address == text:
            return
        if self.address:
            self.controls["address"].clear()
        if text:
            self.controls["address"].send_keys(text)
        self.address = text

    def run_again(self):
        """Runs the tool again as it stands: chooses the other tool, then
        this one."""
        from selenium.webdriver.support.ui import Select
        tool = Select(self.controls["tool"])
        now = tool.first_selected_option.text
        other = [option.text for option in tool.options if option.text != now][0]
        tool.select_by_visible_text(other)
        tool.select_by_visible_text(now)

    def read(self, timeout=60):
        """(output, exit status) as the page shows them once no run is
        under way: the change that the last step made has started its run
        before the step returned."""
        deadline = time.monotonic() + timeout
        while True:
            busy, output, status = self.driver.execute_script(
                "return [arguments[0].getAttribute('aria-busy'), arguments[0].textContent,"
                " arguments[1].textContent]", self.controls["output"], self.controls["status"])
            if busy == "false":
                return output, status
            if time.monotonic() > deadline:
                raise TimeoutError("the page is still busy after %d s" % timeout)
            time.sleep(0.002)

    def run(self, tool, path, address):
        """The output and exit status of the tool of that name on the file
        at path (or none) and the address (or none)."""
        self.type_address(address or "")
        self.choose_tool(tool)
        self.choose_image(path)
        return self.read()


def status_number(shown):
    """The number of an exit status as the page shows it, or None."""
    match = STATUS.fullmatch(shown)
    return int(match.group(1)) if match else None
