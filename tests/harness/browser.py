# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
"""The browser page (platform/browser.html) in a headless browser of each
engine, driven as a person drives it: its controls found by their accessible
names, the tool chosen, an image chosen in the file input, the address
typed; the output and the exit status read as the page shows them, once no
run is under way.

The engines, each with what drives it (ENGINES):
- chromium: Debian's chromium, by chromium-driver and python3-selenium;
- firefox: Debian's firefox-esr, over WebDriver BiDi by npm's puppeteer-core
  (no browser of its own), through harness/firefox.mjs under node;
- webkit: Debian's WebKitGTK MiniBrowser, by webkit2gtk-driver
  (WebKitWebDriver) and python3-selenium, on a display of xvfb-run's.
python3-pil reads screenshots, npm's axe-core checks accessibility. A test
that lacks any of it says so in one line and ends with runtime.MISSING,
a failure (scripts/test installs all of it, npm's packages into the build
folder).

A test is written once against Page, and runs so in every engine.
"""
import base64
import glob
import importlib.util
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
FIREFOX = "/usr/bin/firefox-esr"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
NODE = "/usr/bin/node"


def minibrowser():
    """WebKitGTK's MiniBrowser, which WebKitWebDriver starts, or None."""
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"))
    return found[-1] if found else None


# What each engine takes: (the files it runs, the Debian packages that bring
# them); python3-selenium and python3-pil come with every one.
ENGINES = {
    "chromium": ((CHROMIUM, CHROMEDRIVER), "chromium, chromium-driver"),
    "firefox": ((FIREFOX, NODE), "firefox-esr, nodejs"),
    "webkit": ((WEBKIT_DRIVER, "xvfb-run"), "webkit2gtk-driver, xvfb"),
}
PACKAGES = "python3-selenium, python3-pil"
# The page's controls: their accessible names and roles, as each engine
# gives them to screen readers (ROLES: where an engine's differ: WebKit's
# select is a pop-up button).
CONTROLS = {"tool": ("Tool", "combobox"), "image": ("Image", "button"),
            "address": ("Address", "textbox"), "status": ("Exit status", "status"),
            "output": ("Output", "region")}
ROLES = {"webkit": {"tool": "button"}}
# The colour schemes besides the light one that each engine can be put in:
# dark, and forced colours (as Windows' contrast themes give them).
SCHEMES = {"chromium": ("dark", "forced"), "firefox": ("dark", "forced"), "webkit": ("dark",)}
# Firefox's preferences for them, and for scripts turned off.
FIREFOX_PREFS = {"dark": {"layout.css.prefers-color-scheme.content-override": 0},
                 "forced": {"browser.display.document_color_use": 2},
                 "scriptless": {"javascript.enabled": False}}
# The exit status as the page shows it: the number first, then its meaning.
STATUS = re.compile(r"(\d+): (.+)", re.S)


def lacking(engine="chromium", node_modules=None, files=None):
    """What of the engine, its driver (files: in place of those of ENGINES),
    Selenium, Pillow and npm's packages this machine lacks."""
    files = files or ENGINES[engine][0]
    found = [path for path in files if not (os.access(path, os.X_OK) or shutil.which(path))]
    if engine == "webkit" and not minibrowser():
        found.append("WebKitGTK's MiniBrowser")
    for module, name in (("selenium", "Python's selenium"), ("PIL", "Python's PIL")):
        if importlib.util.find_spec(module) is None:
            found.append(name)
    wanted = ["axe-core"] + (["puppeteer-core"] if engine == "firefox" else [])
    for package in wanted:
        if not node_modules or not os.path.isdir(os.path.join(node_modules, package)):
            found.append("npm's %s" % package)
    return found


def missing(tests, found, engine="chromium"):
    """The line a test that lacks what lacking() found prints."""
    return ("The %s tests cannot run, as this machine lacks %s: install Debian's %s, %s, and "
            "npm's packages of tests/harness/npm into the build folder's npm/ "
            "(or run scripts/test, which also runs every test)."
            % (tests, " and ".join(found), ENGINES[engine][1], PACKAGES))


# ------------------------------------------------------------ the drivers
#
# Each driver gives Page the same few things: get(url), find(name, role),
# script(body, *args) (the body of a function, args of which may be
# elements), select(element, text), upload(element, path or None),
# click(element) (a click of the pointer, as a person's: on the file input it
# opens the chooser, which each driver's browser closes at once without a
# choice, as a person who cancels it), type(element, text), clear(element),
# keys([...]) (a key's name, such as
# "Tab" or "ArrowDown", or one character), screenshot() (PNG bytes),
# window(width, height) and quit().

SELENIUM_KEYS = {"Tab": "TAB", "ArrowDown": "ARROW_DOWN", "ArrowUp": "ARROW_UP",
                 "Enter": "ENTER", "Space": "SPACE", "Shift": "SHIFT", "Backspace": "BACKSPACE",
                 "Control": "CONTROL", "Escape": "ESCAPE"}


class Selenium:
    """Chromium or WebKit through its WebDriver server and Selenium."""

    def __init__(self, engine, log_network=False, flags=(), chromium=CHROMIUM,
                 chromedriver=CHROMEDRIVER, webkit_driver=WEBKIT_DRIVER, scheme=None,
                 scripts=True):
        from selenium import webdriver
        self.engine = engine
        self.profile = tempfile.mkdtemp(prefix="ostrel-%s-" % engine)
        try:
            if engine == "chromium":
                from selenium.webdriver.chrome.service import Service
                options = webdriver.ChromeOptions()
                options.binary_location = chromium
                # As root Chromium runs only without its sandbox; the rest keeps
                # it from reaching out on its own (updates, sync, first-run pages).
                for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                                 "--no-first-run", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync",
                                 "--disable-default-apps", "--window-size=1000,800",
                                 "--user-data-dir=" + self.profile) + tuple(flags) + (
                                     () if scripts else ("--blink-settings=scriptEnabled=false",)):
                    options.add_argument(argument)
                if log_network:
                    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
                self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)
                if scheme:
                    feature = {"dark": ("prefers-color-scheme", "dark"),
                               "forced": ("forced-colors", "active")}[scheme]
                    self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
                        {"name": feature[0], "value": feature[1]}]})
            else:
                from selenium.webdriver.webkitgtk.options import Options
                options = Options()
                options.binary_location = minibrowser()
                options.add_argument("--automation")
                # Each run of the MiniBrowser keeps its data in a folder of its own;
                # its colour scheme is GTK's theme.
                os.environ["XDG_DATA_HOME"] = os.environ["XDG_CACHE_HOME"] = self.profile
                os.environ["GTK_THEME"] = "Adwaita:dark" if scheme == "dark" else "Adwaita"
                self.driver = webdriver.WebKitGTK(executable_path=webkit_driver,
                                                  options=options)
                self.window(1000, 800)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def __getattr__(self, name):  # the rest of Selenium's driver, for Chromium's own tests
        return getattr(self.driver, name)

    def get(self, url):
        self.driver.get(url)

    def find(self, name, role):
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.common.by import By
        found = []
        for element in self.driver.find_elements(By.CSS_SELECTOR, "body *"):
            try:
                if (element.accessible_name, element.aria_role) == (name, role):
                    found.append(element)
            except WebDriverException:  # WebKit: an element that is not in its tree
                pass
        return found

    def script(self, body, *args):
        return self.driver.execute_script(body, *args)

    def select(self, element, text):
        from selenium.webdriver.support.ui import Select
        Select(element).select_by_visible_text(text)

    def upload(self, element, path):
        if path is None:
            element.clear()
        else:
            element.send_keys(path)

    def click(self, element):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).move_to_element(element).click().perform()

    def type(self, element, text):
        element.send_keys(text)

    def clear(self, element):
        element.clear()

    def keys(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        chain = ActionChains(self.driver)
        for key in keys:
            if "+" in key:
                held, pressed = key.split("+")
                chain.key_down(getattr(Keys, SELENIUM_KEYS[held]))
                chain.send_keys(getattr(Keys, SELENIUM_KEYS[pressed]))
                chain.key_up(getattr(Keys, SELENIUM_KEYS[held]))
            else:
                chain.send_keys(key if len(key) == 1 else getattr(Keys, SELENIUM_KEYS[key]))
        chain.perform()

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def window(self, width, height):
        self.driver.set_window_size(width, height)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class Element(int):
    """An element of the page in Firefox: its number in harness/firefox.mjs."""


class Firefox:
    """Firefox through puppeteer-core, in harness/firefox.mjs under node
    (prefs: more of Firefox's preferences)."""
    engine = "firefox"

    def __init__(self, node_modules, prefs=None, firefox=FIREFOX):
        self.process = subprocess.Popen(
            [NODE, os.path.join(HERE, "firefox.mjs")], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True,
            env=dict(os.environ, NODE_MODULES=node_modules, PUPPETEER_SKIP_DOWNLOAD="1"))
        try:
            self.ask("launch", executable=firefox, prefs=prefs or {})
        except Exception:
            self.quit()
            raise

    def ask(self, op, **request):
        request["op"] = op
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("Firefox's driver (harness/firefox.mjs) ended")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def get(self, url):
        self.ask("goto", url=url)

    def find(self, name, role):
        return [Element(n) for n in self.ask("find", name=name, role=role)]

    def find_labelled(self, name, kind):
        return [Element(n) for n in self.ask("labelled", name=name, kind=kind)]

    def script(self, body, *args):
        return self.ask("script", body=body, args=[
            {"element": int(arg)} if isinstance(arg, Element) else arg for arg in args])

    def select(self, element, text):
        value = self.script("for (const o of arguments[0].options) if (o.text === arguments[1])"
                            " return o.value;", element, text)
        self.ask("select", element=int(element), value=value)

    def upload(self, element, path):
        self.ask("upload", element=int(element), paths=[] if path is None else [path])

    def click(self, element):
        self.ask("click", element=int(element))

    def type(self, element, text):
        self.ask("type", element=int(element), text=text)

    def clear(self, element):
        # As a person does it: the field's text selected and deleted.
        self.script("arguments[0].focus(); arguments[0].select();", element)
        self.ask("keys", keys=["Backspace"])

    def keys(self, keys):
        self.ask("keys", keys=keys)

    def screenshot(self):
        return base64.b64decode(self.ask("screenshot"))

    def window(self, width, height):
        self.ask("viewport", width=width, height=height)

    def quit(self):
        try:
            if self.process.poll() is None:
                self.ask("close")
        except Exception:
            pass
        finally:
            self.process.kill()
            self.process.wait()


def driver(engine, node_modules=None, **options):
    """A new browser of the engine (options: log_network, flags for Chromium,
    prefs for Firefox)."""
    if engine == "firefox":
        prefs = dict(FIREFOX_PREFS.get(options.get("scheme"), {}))
        if options.get("scripts") is False:
            prefs.update(FIREFOX_PREFS["scriptless"])
        return Firefox(node_modules, prefs, options.get("firefox", FIREFOX))
    options.pop("firefox", None)
    return Selenium(engine, **options)


# ---------------------------------------------------------------- the page


class Page:
    """One headless browser of the engine with the page open; each run
    changes what differs from the run before and reads what the page then
    shows."""

    def __init__(self, url, engine="chromium", node_modules=None, **options):
        """options: those of driver(); scheme "dark" or "forced" (SCHEMES);
        scripts=False turns JavaScript off, and the page is only opened."""
        self.engine = engine
        self.node_modules = node_modules and os.path.abspath(node_modules)
        self.driver = driver(engine, self.node_modules, **options)
        try:
            if options.get("scripts") is False:
                self.driver.get(url)
            else:
                self.open(url)
        except Exception:
            self.driver.quit()
            raise

    def close(self):
        self.driver.quit()

    def script(self, body, *args):
        return self.driver.script(body, *args)

    def visible(self):
        """What the page shows: {"elements": the tags (and [aria-busy=true])
        of what is shown, "text": its text}."""
        return self.script("""
            const shown = element => element.getClientRects().length > 0;
            const tags = [...document.body.querySelectorAll("*")].filter(shown)
              .map(element => element.tagName.toLowerCase());
            if ([...document.querySelectorAll("[aria-busy=true]")].some(shown))
              tags.push("[aria-busy=true]");
            return {elements: tags, text: document.body.innerText};""")

    @property
    def url(self):
        return self.script("return location.href")

    def axe(self):
        """Puts npm's axe-core into the page (once per page opened)."""
        if not self.script("return typeof axe === 'object'"):
            with open(os.path.join(self.node_modules, "axe-core", "axe.min.js")) as f:
                self.script(f.read() + "; window.axe = axe;")

    def named(self, name, role):
        """The elements of that accessible name and role."""
        found = self.driver.find(name, role)
        if not found and self.engine == "firefox" and role == "button":
            # Firefox's driver finds no file input by its role: the input
            # that a label of that name names.
            found = self.driver.find_labelled(name, "file")
        return found

    def open(self, url):
        """Opens the page and finds its controls, each the one element of
        its name and role (AssertionError says which are not)."""
        self.driver.get(url)
        self.controls, problems = {}, []
        for key, (name, role) in CONTROLS.items():
            control = name, ROLES.get(self.engine, {}).get(key, role)
            elements = self.named(*control)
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
        if self.tool != name:
            self.driver.select(self.controls["tool"], name)
            self.tool = name

    def choose_image(self, path, again=False):
        """Chooses the file (or folder) at path, or none; again: even if it
        is the one chosen, as a person who opens the chooser again does."""
        if self.image == path and not again:
            return
        if again:  # what the page sees of a click that opens the chooser (none opens)
            self.script("arguments[0].addEventListener('click', event => event.preventDefault(),"
                        " {once: true});"
                        " arguments[0].dispatchEvent(new MouseEvent('click', {cancelable: true}));",
                        self.controls["image"])
        self.driver.upload(self.controls["image"], path)
        self.image = path

    def type_address(self, text, pace=None):
        """Empties the address field if it holds another text, and types text;
        with pace, key by key, pace seconds from one key to the next, as a
        person types."""
        if self.address == text:
            return
        if self.address:
            self.driver.clear(self.controls["address"])
        if text and pace:
            for at, key in enumerate(text):
                if at:
                    time.sleep(pace)
                self.driver.type(self.controls["address"], key)
        elif text:
            self.driver.type(self.controls["address"], text)
        self.address = text

    def run_again(self):
        """Runs the tool again as it stands: chooses the other tool, then
        this one."""
        now = self.script("return arguments[0].selectedOptions[0].text", self.controls["tool"])
        other = [name for name in self.script(
            "return [...arguments[0].options].map(o => o.text)", self.controls["tool"])
            if name != now][0]
        self.driver.select(self.controls["tool"], other)
        self.driver.select(self.controls["tool"], now)

    def read(self, timeout=120):
        """(output, exit status) as the page shows them once no run is
        under way: the change that the last step made has started its run
        before the step returned."""
        deadline = time.monotonic() + timeout
        while True:
            busy, output, status = self.script(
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
