// engines_test.mjs — the page in each browser engine a student may have, each from the system's
// packages: Chromium and Firefox ESR driven by puppeteer-core (Firefox over WebDriver BiDi), and
// WebKitGTK's MiniBrowser through WebKitWebDriver under Xvfb, spoken to in the W3C WebDriver
// protocol. In each, a session is typed with the keys a terminal's line discipline acts on, and
// held against the native program at a pseudo-terminal given the same keys: the terminal's text,
// the coordinate file and the map behind the page's download links (the map against survey-map's
// picture of the native file), the answers the page keeps against the lines the native program
// read, and no uncaught error in the page. Ends with a table of the checks by engine, and leaves
// a screenshot of each engine's finished page in the page's folder (screenshot-ENGINE.png).
//
// usage: node engines_test.mjs PAGE_DIR NATIVE_BUILD_DIR [ENGINE...]   (chromium firefox webkit)
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { keptAnswers, nativeRuns, renderedInPage, sameBytes } from "./native_program.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../web/package.json"));
const puppeteer = require("puppeteer-core");

const [pageDir, nativeBuild] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const engines = process.argv.length > 4 ? process.argv.slice(4) : ["chromium", "firefox", "webkit"];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "survey-engines-test-"));
const native = nativeRuns(nativeBuild, scratch);
const pageUrl = pathToFileURL(path.join(pageDir, "index.html")).href;

// A complete session, its answers corrected as a terminal user corrects them: Backspace, a Tab
// between numbers (and one stepped back over), Ctrl-U over a wrong line, Ctrl-W over a wrong
// last digit ("0.9" loses "9").
const KILL = "\x15";
const WORD_ERASE = "\x17";
const sessionKeys = ["n", "1.13\b25\t2.375", "y", `0.5 1.5 2.5 9${KILL}0.5\t\b 1.5\t2.5`, "n",
  `-1 0.9${WORD_ERASE}5`, "y", "3 2 4", "n", "10 20", "y", "-2.5 -3 -2", "n", "0.1 0.2", ""];
const CONTROL_LETTER = { "\x04": "d", [KILL]: "u", [WORD_ERASE]: "w" };

// The page's side of every check, read in the page: plain values only, so that every driver
// hands them back alike.
const pageReadings = async () => {
  const fetched = async (selector) => {
    const link = document.querySelector(selector);
    if (link === null) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return { name: link.download, bytes: [...bytes] };
  };
  const seen = window.surveyPage.observed;
  return {
    exitStatus: seen.exitStatus,
    screen: window.surveyPage.screenText(),
    coords: await fetched("#coords-link"),
    map: await fetched("#map-link"),
    answers: document.getElementById("answers").value,
    uncaught: seen.uncaught,
  };
};

// Where the terminal's screen lies against the part of its scrolling layer that is not covered by
// the layer's scroll bar, and against the window.
const terminalLayout = async () => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const screen = document.querySelector("#terminal .xterm-screen").getBoundingClientRect();
  const viewport = document.querySelector("#terminal .xterm-viewport");
  const layer = viewport.getBoundingClientRect();
  return { columns: window.surveyPage.columns(), screenLeft: screen.left, screenRight: screen.right,
    visibleLeft: layer.left + viewport.clientLeft,
    visibleRight: layer.left + viewport.clientLeft + viewport.clientWidth,
    window: document.documentElement.clientWidth, page: document.documentElement.scrollWidth };
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium and Firefox through puppeteer-core.
async function puppeteerDriver(engine) {
  const options = engine === "firefox"
    ? { browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr" }
    : { executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync",
        `--user-data-dir=${native.freshDir(`${engine}-profile`)}`] };
  const browser = await puppeteer.launch({ headless: true, ...options });
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 1400 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  return {
    open: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async type(keys) {
      for (const key of keys) {
        if (key === "\b") await page.keyboard.press("Backspace");
        else if (key === "\t") await page.keyboard.press("Tab");
        else if (key === "\r") await page.keyboard.press("Enter");
        else if (key in CONTROL_LETTER) {
          await page.keyboard.down("Control");
          await page.keyboard.press(`Key${CONTROL_LETTER[key].toUpperCase()}`);
          await page.keyboard.up("Control");
        } else await page.keyboard.type(key);
      }
    },
    screenshot: (file) => page.screenshot({ path: file, fullPage: true }),
    resize: (width, height) => page.setViewport({ width, height }),
    errors: () => errors,
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The MiniBrowser of the system's WebKitGTK, in its library folder (named for the architecture).
function miniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  for (const dir of fs.readdirSync("/usr/lib")) {
    const binary = path.join("/usr/lib", dir, "webkit2gtk-4.1", "MiniBrowser");
    if (fs.existsSync(binary)) return binary;
  }
  throw new Error("no MiniBrowser: install webkit2gtk-driver (tools/ensure-deps.sh web)");
}

// WebKitGTK's MiniBrowser through WebKitWebDriver, on a display of its own (xvfb-run), spoken to
// in the W3C WebDriver protocol over HTTP.
async function webkitDriver() {
  const port = await freePort();
  const server = spawn("xvfb-run", ["-a", "-s", "-screen 0 1280x1600x24", "WebKitWebDriver",
    `--port=${port}`], { detached: true, stdio: "ignore" });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, route, body) => {
    const response = await fetch(base + route, { method,
      headers: { "Content-Type": "application/json" }, body: body && JSON.stringify(body) });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`WebDriver ${route}: ${value.error}: ${value.message}`);
    return value;
  };
  const stop = () => {
    try {
      process.kill(-server.pid, "SIGTERM");
    } catch {}
  };
  let session = null;
  for (let tries = 0; session === null; ++tries) {
    try {
      session = (await call("POST", "/session", { capabilities: { alwaysMatch: {
        browserName: "MiniBrowser", "webkitgtk:browserOptions": {
          binary: miniBrowser(),
          args: ["--automation"] } } } })).sessionId;
    } catch (e) {
      if (tries > 300) {
        stop();
        throw e;
      }
      await sleep(100);
    }
  }
  const at = `/session/${session}`;
  await call("POST", `${at}/window/rect`, { width: 1000, height: 1400 }).catch(() => {});
  const KEY = { "\b": "\uE003", "\t": "\uE004", "\r": "\uE007" };
  const press = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];
  return {
    open: (url) => call("POST", `${at}/url`, { url }),
    async evaluate(fn, ...args) {
      const script = "const done = arguments[arguments.length - 1];" +
        "const fn = eval('(' + arguments[0] + ')');" +
        "Promise.resolve().then(() => fn(...arguments[1]))" +
        ".then((value) => done({ value }), (e) => done({ error: String(e) }));";
      const result = await call("POST", `${at}/execute/async`, { script, args: [String(fn), args] });
      if (result.error) throw new Error(result.error);
      return result.value;
    },
    async type(keys) {
      const actions = [];
      for (const key of keys) {
        if (key in CONTROL_LETTER) {
          actions.push({ type: "keyDown", value: "\uE009" }, ...press(CONTROL_LETTER[key]),
            { type: "keyUp", value: "\uE009" });
        } else actions.push(...press(KEY[key] ?? key));
      }
      await call("POST", `${at}/actions`, { actions: [{ type: "key", id: "keys", actions }] });
    },
    async screenshot(file) {
      fs.writeFileSync(file, Buffer.from(await call("GET", `${at}/screenshot`), "base64"));
    },
    resize: (width, height) => call("POST", `${at}/window/rect`, { width, height }),
    errors: () => [],
    async close() {
      await call("DELETE", at).catch(() => {});
      stop();
    },
  };
}

async function waitFor(driver, predicate, what, timeout = 60000) {
  const deadline = Date.now() + timeout;
  while (!(await driver.evaluate(predicate))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The session typed line by line, each when the program waits for it.
async function typeSession(driver, keys) {
  for (const line of keys) {
    await waitFor(driver, () => window.surveyPage.waiting() ||
      window.surveyPage.observed.exitStatus !== null, "the program to wait for a line");
    if (!(await driver.evaluate(() => window.surveyPage.waiting()))) break;
    await driver.evaluate(() => window.surveyPage.settled());
    await driver.type(line + (line.endsWith("\x04") ? "" : "\r"));
  }
  await waitFor(driver, () => window.surveyPage.observed.exitStatus !== null, "the run to end");
}

const table = [];
function check(engine, what, pass, detail = "") {
  table.push({ engine, what, pass });
  console.log(`${pass ? "PASS" : "FAIL"}  ${engine}: ${what}${pass || !detail ? "" : "\n      " + detail}`);
}

async function testEngine(engine, expected) {
  const driver = engine === "webkit" ? await webkitDriver() : await puppeteerDriver(engine);
  try {
    await driver.open(pageUrl);
    await typeSession(driver, sessionKeys);
    const seen = await driver.evaluate(pageReadings);
    const nativeScreen = await driver.evaluate(renderedInPage, [...expected.run.transcript]);
    check(engine, "typed session: terminal text", seen.screen === nativeScreen,
      `page:\n${seen.screen}\nnative:\n${nativeScreen}`);
    check(engine, "typed session: exit status", seen.exitStatus === expected.run.status &&
      seen.exitStatus === 0, `${seen.exitStatus} vs ${expected.run.status}`);
    check(engine, "coords.dat behind its link", seen.coords?.name === "coords.dat" &&
      sameBytes(seen.coords.bytes, expected.run.coords), `${seen.coords?.bytes.length} bytes`);
    check(engine, "map.svg behind its link", seen.map?.name === "map.svg" &&
      sameBytes(seen.map.bytes, expected.map), `${seen.map?.bytes.length} vs ${expected.map.length} bytes`);
    check(engine, "kept answers", seen.answers === expected.answers,
      `${JSON.stringify(seen.answers)} vs ${JSON.stringify(expected.answers)}`);
    await driver.screenshot(path.join(pageDir, `screenshot-${engine}.png`));
    // All 80 columns in sight, the last one clear of the scroll bar, on a desktop and on a phone.
    for (const [size, width, height] of [["desktop", 1000, 1400], ["phone", 390, 844]]) {
      await driver.resize(width, height);
      const at = await driver.evaluate(terminalLayout);
      check(engine, `${size}: the terminal's 80 columns end before its scroll bar`, at.columns === 80 &&
        at.screenLeft >= at.visibleLeft && at.screenRight <= at.visibleRight &&
        at.screenRight <= at.window && at.page <= at.window, JSON.stringify(at));
    }
    await driver.screenshot(path.join(pageDir, `screenshot-${engine}-phone.png`));
    const uncaught = [...driver.errors(), ...(await driver.evaluate(() =>
      window.surveyPage.observed.uncaught))];
    check(engine, "no uncaught error in the page", uncaught.length === 0, uncaught.join("\n"));
  } catch (e) {
    check(engine, "the session could be run", false, e.stack);
  } finally {
    await driver.close();
  }
}

async function main() {
  const run = native.atTerminal("native", sessionKeys, true);
  const expected = { run, map: native.mapOf(run.coords, "native-map"), answers: keptAnswers(run.input) };
  for (const engine of engines) await testEngine(engine, expected);

  // The table of checks by engine.
  const cases = [...new Set(table.map((r) => r.what))];
  const width = Math.max(...cases.map((c) => c.length));
  console.log(`\n${"".padEnd(width)}  ${engines.map((e) => e.padEnd(8)).join(" ")}`);
  for (const what of cases) {
    const marks = engines.map((engine) => {
      const row = table.find((r) => r.engine === engine && r.what === what);
      return (row === undefined ? "-" : row.pass ? "pass" : "FAIL").padEnd(8);
    });
    console.log(`${what.padEnd(width)}  ${marks.join(" ")}`);
  }
  const failed = table.filter((r) => !r.pass).length;
  console.log(`\n${table.length - failed} passed, ${failed} failed`);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
