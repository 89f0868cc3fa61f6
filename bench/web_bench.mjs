// web_bench.mjs — the browser edition's costs, each measured side by side with its yardstick in
// one run (make bench-web):
//   1. the page's time from navigation to the program's first wait for an answer, against the
//      smallest page the toolchain makes (it prints one line), both opened from disk in headless
//      Chromium, loads alternating; the terminal widget alone is timed too, to show its share,
//      and the page with a stand-in that costs nothing in place of the program, to show the
//      page's; and, in the survey page, when the program first waits and when the terminal is
//      open. Where the time goes: the terminal widget alone takes 1.4-1.6x the one-line page
//      (parsing its 289 KB script is most of it) and the page around it, with a program that
//      costs nothing, 1.55-1.9x: the goal leaves the program nothing to spend.
//      The program's code compiles in the background while the widget's script is parsed and
//      its run reaches the first wait about when the terminal opens; what it still adds is
//      its scripts' parsing and the run-time's start, competing for the same cores. Link
//      levels -O2/-Os/-Oz (123-130 KB of code against 125 KB) and asyncify kept to the reading
//      paths (96 KB) showed no difference above the loads' spread.
//      The same loads run again with Chromium's CPU slowed 4x (a low-end phone), every page
//      alike. Measured on the 2-core build machine (medians of 15 loads, ranges in brackets):
//        full speed: survey 167 ms (123-266), one-line page 84 ms (43-155), 1.99x; widget alone
//                    1.44x; program's first wait 141 ms, terminal open 157 ms
//        CPU 4x:     survey 665 ms (296-1378), one-line page 236 ms (100-517), 2.81x; widget
//                    alone 1.47x; program's first wait 460 ms, terminal open 584 ms
//      Showing the first prompt before the widget has loaded cannot reach 1.5x on its own: the
//      program's first wait, with no terminal at all, already comes at 1.68x (full speed) and
//      1.95x (4x) the one-line page;
//   2. the bytes the page loads, as they are and gzip-compressed;
//   3. a whole scripted session of the node build against the native program;
//   4. the page's own work for a key typed in an answers box holding 1 MB (its input handler),
//      against the work of a key in an empty box. Encoding the whole box into a new download at
//      every key cost 225 ms a key (50-474) on the loaded build machine; made at the click
//      instead, 0.1 ms.
//
// usage: node web_bench.mjs PAGE_DIR NATIVE_BUILD_DIR WASM_BUILD_DIR [LOADS]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import zlib from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../web/package.json"));
const puppeteer = require("puppeteer-core");

const [pageDir, nativeBuild, wasmBuild] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const loads = Number(process.argv[5] ?? 15);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "survey-web-bench-"));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (x, digits = 1) => x.toFixed(digits);

// The page's own scripts, as its index.html loads them (not the program's, nor the widget's).
function pageScripts() {
  const page = fs.readFileSync(path.join(pageDir, "index.html"), "utf8");
  return [...page.matchAll(/<script src="([^"]+)">/g)].map((m) => m[1])
    .filter((name) => !["survey_code.js", "survey_page.js", "xterm.js"].includes(name));
}

function buildYardstick() {
  const dir = path.join(wasmBuild, "bench-hello");
  fs.mkdirSync(dir, { recursive: true });
  // Optimised as the page's program is (its build type is Release).
  const built = spawnSync("emcc", [path.join(here, "web/hello.c"), "-O3", "-sSINGLE_FILE=1",
    "-sENVIRONMENT=web", "-o", path.join(dir, "hello.js")], { stdio: "inherit" });
  if (built.status !== 0) throw new Error("emcc failed on the yardstick page");
  fs.copyFileSync(path.join(here, "web/hello.html"), path.join(dir, "hello.html"));
  fs.copyFileSync(path.join(here, "web/terminal.html"), path.join(dir, "terminal.html"));
  for (const name of ["xterm.js", "xterm.css", ...pageScripts(), "style.css"])
    fs.copyFileSync(path.join(pageDir, name), path.join(dir, name));
  // The survey page with a stand-in that costs nothing in place of the program's scripts.
  const programScripts = '<script src="survey_code.js"></script>\n<script src="survey_page.js">' +
    "</script>";
  const page = fs.readFileSync(path.join(pageDir, "index.html"), "utf8");
  if (!page.includes(programScripts)) throw new Error("the page no longer loads the program so");
  fs.writeFileSync(path.join(dir, "page-without-program.html"),
    page.replace(programScripts, '<script src="stand_in_program.js"></script>'));
  fs.copyFileSync(path.join(here, "web/stand_in_program.js"),
    path.join(dir, "stand_in_program.js"));
  return dir;
}

// slowdown: Chromium's CPU slowed that many times (4: a low-end phone), for every page alike.
async function startTimes(yardsticks, slowdown = 1) {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--headless", "--disable-gpu", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      `--user-data-dir=${path.join(scratch, "profile")}`],
  });
  const url = (dir, name) => pathToFileURL(path.join(dir, name)).href;
  const surveyPage = () => window.surveyPage?.observed.firstPromptAt != null &&
    window.surveyPage.observed;
  const printed = () => window.printedAt;
  const pages = {
    survey: [url(pageDir, "index.html"), surveyPage],
    hello: [url(yardsticks, "hello.html"), printed],
    terminal: [url(yardsticks, "terminal.html"), printed],
    withoutProgram: [url(yardsticks, "page-without-program.html"), surveyPage],
  };
  const times = Object.fromEntries(Object.keys(pages).map((name) => [name, []]));
  times.programWaits = [];
  times.terminalOpens = [];
  try {
    const page = await browser.newPage();
    if (slowdown > 1) await page.emulateCPUThrottling(slowdown);
    for (let i = 0; i < loads + 1; ++i) {
      for (const [name, [address, done]] of Object.entries(pages)) {
        await page.goto(address);
        const seen = await (await page.waitForFunction(done, { polling: 5 })).jsonValue();
        if (i === 0) continue; // the first round warms the browser's caches
        times[name].push(typeof seen === "number" ? seen : seen.firstPromptAt);
        if (name === "survey") {
          times.programWaits.push(seen.firstWaitAt);
          times.terminalOpens.push(seen.terminalOpenAt);
        }
      }
    }
  } finally {
    await browser.close();
  }
  const spread = (values) => ({ median: median(values), min: Math.min(...values),
    max: Math.max(...values) });
  return Object.fromEntries(Object.entries(times).map(([name, t]) => [name, spread(t)]));
}

function pageBytes() {
  // The map's script is loaded after the first run, and the notes after a report, but loaded
  // all the same.
  const loaded = ["index.html", "style.css", "xterm.css", "xterm.js", ...pageScripts(),
    "survey_code.js", "survey_page.js", "survey_map_page.js", "survey_notes.js"];
  const rows = loaded.map((name) => {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    return { name, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  });
  const total = rows.reduce((t, r) => ({ raw: t.raw + r.raw, gzip: t.gzip + r.gzip }),
    { raw: 0, gzip: 0 });
  return { rows, total };
}

function timeRuns(program, input, runs, args = []) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const dir = fs.mkdtempSync(path.join(scratch, "run-"));
    const start = process.hrtime.bigint();
    const run = spawnSync(program, args, { cwd: dir, input, env: { ...process.env, TMPDIR: dir } });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (run.status !== 0) throw new Error(`${program} failed the scripted session`);
  }
  return median(times);
}

// The page's input handlers for one key in the answers box, holding `text`: median of 21 keys.
async function keyWork(text) {
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, args: ["--no-sandbox", "--disable-gpu", `--user-data-dir=${path.join(scratch, "keys")}`] });
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    return await page.evaluate((value) => {
      const box = document.getElementById("answers");
      box.value = value;
      const times = [];
      for (let i = 0; i < 21; ++i) {
        box.value += "x";
        const start = performance.now();
        box.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: "x" }));
        times.push(performance.now() - start);
      }
      return times.sort((a, b) => a - b)[10];
    }, text);
  } finally {
    await browser.close();
  }
}

async function main() {
  const yardstick = buildYardstick();
  const ms = (s) => `${fmt(s.median)} ms (${fmt(s.min)}-${fmt(s.max)})`;
  console.log(`1. Load to first prompt (median and range of ${loads} loads each, from disk, ` +
    "headless), at full speed and with the CPU slowed 4x (a low-end phone):");
  for (const slowdown of [1, 4]) {
    const start = await startTimes(yardstick, slowdown);
    console.log(` CPU ${slowdown === 1 ? "at full speed" : `slowed ${slowdown}x`}:`);
    console.log(`   survey page ${ms(start.survey)}, one-line page ${ms(start.hello)}, ` +
      `ratio ${fmt(start.survey.median / start.hello.median, 2)}x (goal <= 1.5x)`);
    console.log(`   the terminal widget alone showing one line: ${ms(start.terminal)}, ` +
      `${fmt(start.terminal.median / start.hello.median, 2)}x the one-line page`);
    console.log(`   the page with a stand-in for the program that costs nothing: ` +
      `${ms(start.withoutProgram)}, ${fmt(start.withoutProgram.median / start.hello.median, 2)}x`);
    console.log(`   in the survey page, the program waits for its first answer at ` +
      `${ms(start.programWaits)}, the terminal is open at ${ms(start.terminalOpens)}`);
  }

  const { rows, total } = pageBytes();
  console.log("2. Bytes the page loads:");
  for (const r of rows) console.log(`   ${r.name.padEnd(20)} ${String(r.raw).padStart(8)} raw ` +
    `${String(r.gzip).padStart(8)} gzip`);
  console.log(`   ${"total".padEnd(20)} ${String(total.raw).padStart(8)} raw ` +
    `${String(total.gzip).padStart(8)} gzip = ${fmt(total.gzip / 1024)} KiB (goal <= 400 KB)`);

  const input = "n\n1.125 2.375\ny\n0.5 1.5 2.5\nn\n-1 0.5\ny\n3 2 4\nn\n10 20\ny\n" +
    "-2.5 -3 -2\nn\n0.1 0.2\n";
  const runs = 15;
  const native = timeRuns(path.join(nativeBuild, "survey"), input, runs);
  const node = timeRuns(path.join(wasmBuild, "node/survey"), input, runs);
  console.log(`3. A whole scripted session (median of ${runs} runs each):`);
  const nodeStart = timeRuns(process.execPath, "", runs, ["-e", "0"]);
  console.log(`   node build ${fmt(node)} ms, native ${fmt(native, 2)} ms, ratio ${fmt(node / native)}x`);
  console.log(`   (node itself starting and doing nothing: ${fmt(nodeStart)} ms)`);

  const large = await keyWork("n\n1.125 2.375\n".repeat(Math.ceil((1 << 20) / 14)));
  const empty = await keyWork("");
  console.log("4. The page's own work for a key typed in the answers box (median of 21 keys):");
  console.log(`   holding 1 MB ${fmt(large, 2)} ms, empty ${fmt(empty, 2)} ms`);
}

main()
  .catch((e) => {
    console.error(e);
    process.exitCode = 1;
  })
  .finally(() => fs.rmSync(scratch, { recursive: true, force: true }));
