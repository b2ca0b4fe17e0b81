// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Firefox for the browser tests (harness/browser.py): Debian's firefox-esr,
// headless, driven over WebDriver BiDi by npm's puppeteer-core, which this
// script takes from the folder NODE_MODULES names. It reads one request a
// line on its standard input, a JSON object, and answers each with one line:
// {"value": ...} or {"error": "..."}. Elements are named by numbers that
// "find" gives.
//
//   launch {executable, prefs}      goto {url}       find {name, role}
//   labelled {name, kind}: the inputs of that type that a label of that name names
//   script {body, args}             select {element, value}
//   upload {element, paths}         click {element}
//   type {element, text}            keys {keys}
//   screenshot {}                   viewport {width, height}  close {}
//
// A script is the body of a function (as WebDriver's Execute Script takes
// it), called with args, in which {"element": n} stands for that element; a
// promise it returns is awaited.
import {createInterface} from "node:readline";
import {resolve} from "node:path";
import {pathToFileURL} from "node:url";

const {default: puppeteer} = await import(pathToFileURL(
  resolve(process.env.NODE_MODULES, "puppeteer-core/lib/esm/puppeteer/puppeteer-core.js")).href);
let browser, page;
const elements = [];

function argument(value) {
  return value && typeof value === "object" && "element" in value ? elements[value.element] : value;
}

const requests = {
  async launch({executable, prefs}) {
    browser = await puppeteer.launch({browser: "firefox", executablePath: executable, headless: true,
                                      extraPrefsFirefox: prefs || {}, defaultViewport: {width: 1000, height: 800}});
    page = await browser.newPage();
  },
  async goto({url}) {
    elements.length = 0;
    await page.goto(url);
  },
  async find({name, role}) {
    const found = await page.$$(`::-p-aria([name=${JSON.stringify(name)}][role=${JSON.stringify(role)}])`);
    return found.map(element => elements.push(element) - 1);
  },
  async labelled({name, kind}) {
    const found = [];
    for (const element of await page.$$(`input[type=${kind}]`)) {
      if (await element.evaluate((e, name) => [...e.labels].some(l => l.textContent === name), name))
        found.push(elements.push(element) - 1);
    }
    return found;
  },
  async script({body, args}) {
    const handle = await page.evaluateHandle(`(function () { ${body} })`);
    try {
      return await handle.evaluate((f, ...rest) => f.apply(null, rest), ...args.map(argument));
    } finally {
      await handle.dispose();
    }
  },
  async select({element, value}) {
    await elements[element].select(value);
  },
  async upload({element, paths}) {
    await elements[element].uploadFile(...paths);
  },
  async click({element}) {
    await elements[element].click();
  },
  async type({element, text}) {
    await elements[element].type(text);
  },
  async keys({keys}) {
    for (const key of keys) {
      if (key.length === 1) await page.keyboard.type(key);
      else if (key.includes("+")) {
        const [held, pressed] = key.split("+");
        await page.keyboard.down(held);
        await page.keyboard.press(pressed);
        await page.keyboard.up(held);
      } else await page.keyboard.press(key);
    }
  },
  async screenshot() {
    return Buffer.from(await page.screenshot()).toString("base64");
  },
  async viewport({width, height}) {
    await page.setViewport({width, height});
  },
  async close() {
    if (browser) await browser.close();
    browser = null;
  },
};

const lines = createInterface({input: process.stdin});
for await (const line of lines) {
  const request = JSON.parse(line);
  let answer;
  try {
    const value = await requests[request.op](request);
    answer = {value: value === undefined ? null : value};
  } catch (error) {
    answer = {error: String(error && error.message || error)};
  }
  process.stdout.write(JSON.stringify(answer) + "\n");
  if (request.op === "close") break;
}
process.exit(0);
