// page_test.mjs — the built page in a real (headless) Chromium, typed at as a student types, held
// against the native program given the same answers: the terminal's text, the downloaded
// coordinate file, the map, a run ended by an illegal answer and the run again with corrected
// answers. Leaves screenshots of the finished page and of a report in the page's folder.
//
// usage: node page_test.mjs PAGE_DIR NATIVE_BUILD_DIR
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { PASTE, nativeRuns, renderedInPage, sameBytes } from "./native_program.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../../web/package.json"));
const puppeteer = require("puppeteer-core");

const [pageDir, nativeBuild] = process.argv.slice(2).map((p) => path.resolve(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "survey-page-test-"));

// A complete session; the second line is typed with two slips that Backspace corrects, the last
// one at the line's end (where nothing typed after it would hide a character left on the screen).
const completeKeys = [
  "n", "1.13\b25 2.3759\b", "y", "0.5 1.5 2.5", "n", "-1 0.5", "y", "3 2 4", "n", "10 20", "y",
  "-2.5 -3 -2", "n", "0.1 0.2", "",
];
const completeAnswers = "n\n1.125 2.375\ny\n0.5 1.5 2.5\nn\n-1 0.5\ny\n3 2 4\nn\n10 20\ny\n" +
  "-2.5 -3 -2\nn\n0.1 0.2\n\n";
// Letters where a number belongs end the run with the report.
const illegalKeys = ["n", "1.125 2.375", "y", "abc", ""];
// A typo at the sixth location, a stray letter after its last number.
const typoKeys = [...completeKeys.slice(0, 11), "-2.5 -3 -2q", ""];
// The end-of-input key at the start of a line, after one location.
const END_OF_INPUT = "\x04";
const endedKeys = ["n", "1.125 2.375", END_OF_INPUT, ""];
// Ctrl-D where the answers end, then Enter at the pause: the answers kept are what the program
// read before its pause.
const endOfInputCases = [
  { name: "Ctrl-D at the first prompt", keys: [END_OF_INPUT, ""], kept: "" },
  { name: "Ctrl-D ends a line, then the input", keys: ["n", `-3.000000${END_OF_INPUT}${END_OF_INPUT}`, ""],
    kept: "n\n-3.000000" },
];

// Answers with a comma between digits, typed or run again from the box: the page names the line,
// its location and the two numbers the program read instead of one; a comma followed by a blank
// is a plain separator and goes unremarked.
const commaCases = [
  { name: "typed, location 4", keys: [...completeKeys.slice(0, 7), "3,141301 1.268636 3.141792",
    ...completeKeys.slice(8)],
  warning: 'A decimal comma? Line 8 of your answers (location 4) holds "3,141301", which the ' +
    "program reads as two numbers, 3 and 141301: a comma separates numbers, as a blank does. If " +
    "you meant 3.141301, write it with a point and run again." },
  { name: "run again, location 1", answers: completeAnswers.replace("1.125 2.375", "1,125 2.375"),
    warning: 'A decimal comma? Line 2 of your answers (location 1) holds "1,125", which the ' +
    "program reads as two numbers, 1 and 125: a comma separates numbers, as a blank does. If " +
    "you meant 1.125, write it with a point and run again." },
  { name: "run again, numbers over two lines", answers: completeAnswers.replace("0.5 1.5 2.5",
    "0.5\n1.5 2.5").replace("-2.5 -3 -2", "-2,5 -3 -2"),
  warning: 'A decimal comma? Line 13 of your answers (location 6) holds "2,5", which the ' +
    "program reads as two numbers, 2 and 5: a comma separates numbers, as a blank does. If " +
    "you meant 2.5, write it with a point and run again." },
  { name: "comma and blank", answers: completeAnswers.replace("1.125 2.375", "1.125, 2.375"),
    warning: "" },
];

// Keys a terminal's line discipline acts on or passes on, in the answers of a complete session.
// Tab separates numbers, and Backspace steps back over it; Ctrl-U erases the line (a tab in it
// too); Ctrl-W erases the last word as the discipline counts words (letters and digits: "2.999"
// loses "999"); a paste holding C1 control characters passes them to the program as bytes.
const KILL = "\x15";
const WORD_ERASE = "\x17";
const restOfSession = ["n", "-1 0.5", "y", "3 2 4", "n", "10 20", "y", "-2.5 -3 -2", "n", "0.1 0.2", ""];
const editingCases = [
  { name: "Tab", keys: ["n", "1.125\t2.375", "y", "0.5\t\b 1.5\t2.5", ...restOfSession] },
  { name: "Ctrl-U", keys: ["n", `9\t9${KILL}1.125 2.375`, "y", `0.5 1.5 2.5 9${KILL}0.5 1.5 2.5`,
    ...restOfSession] },
  { name: "Ctrl-W", keys: ["n", `1.125 2.999${WORD_ERASE}375`, "y", `0.5 1.5 2.5 abc${WORD_ERASE}\b`,
    ...restOfSession] },
  { name: "C1 paste", keys: [`${PASTE}n\u009b2J\u009d0;title\u009c`, "1.125 2.375", "y", "0.5 1.5 2.5",
    ...restOfSession], marks: "n<9B>2J<9D>0;title<9C>" },
];

const results = [];
function check(name, what, pass, detail = "") {
  results.push({ name, what, pass });
  console.log(`${pass ? "PASS" : "FAIL"}  ${name}: ${what}${pass || !detail ? "" : "\n      " + detail}`);
}

const { freshDir, atTerminal: nativeAtTerminal, fromFile: nativeFromFile, mapOf: nativeMapOf } =
  nativeRuns(nativeBuild, scratch);

// The answers box after a run that ended early, edited as the page's advice says, with the lines
// of the complete session (two a location): "correct line R" takes its line, "add what location
// L still lacks" its lines after those in the box, "add the answers for locations A to B" theirs.
// null when the advice says none of these.
const completeLines = completeAnswers.split("\n").slice(0, 14);
function followAdvice(box, advice) {
  const said = /^The (?:run ended|answers ran out) at location (\d) of 7: (?:correct line (\d+) of your answers)?(?:add what location (\d) still lacks)?(?:, then add the answers for locations? (\d)(?: to (\d))?)?, (?:and|then) run again\.$/.exec(advice);
  if (said === null || (said[2] === undefined && said[3] === undefined)) return null;
  let lines = box.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  if (said[2] !== undefined) lines[Number(said[2]) - 1] = completeLines[Number(said[2]) - 1];
  if (said[3] !== undefined) lines = lines.concat(completeLines.slice(lines.length, 2 * Number(said[3])));
  if (said[4] !== undefined) {
    lines = lines.concat(completeLines.slice(2 * (Number(said[4]) - 1), 2 * Number(said[5] ?? said[4])));
  }
  return lines.join("\n") + "\n";
}

// A note of the README as a reader reads it: its item's lines up to the next item, a blank line
// or a remark, without the mark-up.
function readmeNote(id) {
  const lines = fs.readFileSync(path.join(here, "../../README.md"), "utf8").split("\n");
  const first = lines.findIndex((line) => line.startsWith(`- **Note ${id},`));
  if (first < 0) return null;
  let end = first + 1;
  while (end < lines.length && /^  \S/.test(lines[end]) && !lines[end].trim().startsWith("<!--")) ++end;
  return lines.slice(first, end).join(" ").replace(/^- /, "").replace(/\*\*|`/g, "")
    .replace(/\s+/g, " ").trim();
}

// The note shown beside the report, as a reader reads it; null when none is shown.
function shownNote(page) {
  return page.evaluate(() => {
    const box = document.getElementById("note");
    return box.hidden ? null : box.innerText.replace(/\s+/g, " ").trim();
  });
}


async function waitFor(page, predicate, what, timeout = 60000) {
  try {
    await page.waitForFunction(predicate, { timeout, polling: 20 });
  } catch (e) {
    throw new Error(`timed out waiting for ${what}`);
  }
}

// A line of keys typed, or pasted (with its Enter) when it begins with PASTE; false when the run
// has ended instead of waiting for it.
async function typeLine(page, keys) {
  await waitFor(page, () => window.surveyPage.waiting() || window.surveyPage.observed.exitStatus !== null,
    "the program to wait for a line");
  if (!(await page.evaluate(() => window.surveyPage.waiting()))) return false;
  await page.evaluate(() => window.surveyPage.settled());
  if (keys.startsWith(PASTE)) return paste(page, keys.slice(PASTE.length) + "\r").then(() => true);
  const pressed = { "\b": "Backspace", "\t": "Tab" };
  const withControl = { [END_OF_INPUT]: "KeyD", [KILL]: "KeyU", [WORD_ERASE]: "KeyW" };
  for (const key of keys.split(/([\b\t\x04\x15\x17])/)) {
    if (key in pressed) await page.keyboard.press(pressed[key]);
    else if (key in withControl) await pressWithControl(page, withControl[key]);
    else if (key !== "") await page.keyboard.type(key);
  }
  if (!keys.endsWith(END_OF_INPUT)) await page.keyboard.press("Enter");
  return true;
}

async function pressWithControl(page, code) {
  await page.keyboard.down("Control");
  await page.keyboard.press(code);
  await page.keyboard.up("Control");
}

// Text pasted into the terminal, as the browser hands a paste to it.
async function paste(page, text) {
  await page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document.querySelector("#terminal textarea").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

// The answers box edited as the page's advice after an early end says; null (a failed check) when
// the advice cannot be followed or does not lead to the complete session's answers.
async function followPageAdvice(page, name) {
  const [box, advice] = await page.evaluate(() => [document.getElementById("answers").value,
    document.getElementById("retry").textContent]);
  const followed = followAdvice(box, advice);
  check(name, "the page says where the run stopped; doing as it says gives the complete answers",
    followed === completeLines.join("\n") + "\n", `${JSON.stringify(advice)}\n      box ${JSON.stringify(box)}`);
  return followed;
}

async function runAgain(page, answers) {
  await page.$eval("#answers", (box, text) => {
    box.value = text;
    box.dispatchEvent(new Event("input"));
  }, answers);
  await page.click("#run-again");
  await waitFor(page, () => window.surveyPage.observed.exitStatus !== null, "the run again");
}

async function typeSession(page, keys) {
  for (const line of keys) if (!(await typeLine(page, line))) break;
  await waitFor(page, () => window.surveyPage.observed.exitStatus !== null, "the run to end");
}

// The text a terminal shows for the native transcript, drawn by the page's own terminal widget.
function rendered(page, bytes) {
  return page.evaluate(renderedInPage, [...bytes]);
}

async function download(page, client, selector, name) {
  const dir = freshDir(name);
  await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  await page.click(selector);
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    const done = fs.readdirSync(dir).filter((f) => !f.endsWith(".crdownload"));
    if (done.length > 0) return { file: done[0], bytes: fs.readFileSync(path.join(dir, done[0])) };
    await new Promise((r) => setTimeout(r, 50));
  }
  return { file: null, bytes: null };
}

// The page's folder served over HTTP, as any static web server serves it.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const name = path.join(dir, path.normalize(decodeURIComponent(new URL(request.url,
      "http://localhost").pathname)));
    if (!name.startsWith(dir) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(name)] ?? "application/octet-stream" });
    response.end(fs.readFileSync(name));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--headless", "--disable-gpu", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      `--user-data-dir=${freshDir("profile")}`],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 1400 });
    const client = await page.createCDPSession();
    const pageErrors = [];
    page.on("pageerror", (e) => pageErrors.push(String(e)));
    const requests = [];
    page.on("request", (r) => requests.push(r.url()));
    await page.goto(pathToFileURL(path.join(pageDir, "index.html")).href);

    // A complete session typed at the terminal.
    await typeSession(page, completeKeys);
    const native = nativeAtTerminal("complete", completeKeys);
    const screen = await page.evaluate(() => window.surveyPage.screenText());
    const expected = await rendered(page, native.transcript);
    check("complete session", "terminal text vs native program at a terminal", screen === expected,
      `page:\n${screen}\nnative:\n${expected}`);
    const status = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
      document.getElementById("status").textContent]);
    check("complete session", "exit status 0 (native too), said in words",
      status[0] === 0 && native.status === 0 && status[1].includes("ended normally"), String(status));
    const coords = await download(page, client, "#coords-link", "coords-download");
    check("complete session", "downloaded coords.dat byte for byte vs native",
      coords.file === "coords.dat" && sameBytes(coords.bytes, native.coords),
      `file ${coords.file}, ${coords.bytes?.length} vs ${native.coords?.length} bytes`);
    const mapBytes = await page.evaluate(() => [...window.surveyPage.observed.mapBytes]);
    const nativeSvg = nativeMapOf(native.coords, "complete-map");
    const inline = await page.evaluate(() => document.querySelector("#map > svg") !== null);
    check("complete session", "map SVG bytes vs survey-map's for that file, shown inline",
      sameBytes(mapBytes, nativeSvg) && inline, `${mapBytes.length} vs ${nativeSvg.length} bytes`);
    const mapFile = await download(page, client, "#map-link", "map-download");
    check("complete session", "downloaded map.svg byte for byte vs survey-map's for that file",
      mapFile.file === "map.svg" && sameBytes(mapFile.bytes, nativeSvg),
      `file ${mapFile.file}, ${mapFile.bytes?.length} vs ${nativeSvg.length} bytes`);
    const answers = await page.$eval("#answers", (a) => a.value);
    check("complete session", "answers box holds the corrected lines, without the one ending the pause",
      answers === completeLines.join("\n") + "\n", JSON.stringify(answers));
    await page.screenshot({ path: path.join(pageDir, "screenshot.png"), fullPage: true });

    // A session ended by an illegal answer.
    await page.click("#start-over");
    await typeSession(page, illegalKeys);
    const nativeIllegal = nativeAtTerminal("illegal", illegalKeys);
    const illegalScreen = await page.evaluate(() => window.surveyPage.screenText());
    check("illegal answer", "terminal text (the report) vs native program at a terminal",
      illegalScreen === (await rendered(page, nativeIllegal.transcript)) &&
        illegalScreen.includes("error"), illegalScreen);
    const illegalStatus = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
      document.getElementById("status").textContent]);
    check("illegal answer", "exit status 4 (native too), said in words",
      illegalStatus[0] === 4 && nativeIllegal.status === 4 &&
        illegalStatus[1].includes("exit status 4"), String(illegalStatus));

    const illegalNote = await shownNote(page);
    check("illegal answer", "note 3.4 shown under the terminal in the README's words",
      illegalNote !== null && illegalNote === readmeNote("3.4") && illegalScreen.includes("see note 3.4"),
      `${illegalNote}\n      README: ${readmeNote("3.4")}`);

    // The answers corrected in the box as the page says, run again, and downloaded.
    const correctedAnswers = await followPageAdvice(page, "illegal answer");
    await runAgain(page, correctedAnswers ?? "");
    const answersFile = await download(page, client, "#answers-link", "answers-download");
    check("run again", "downloaded answers.txt is the edited box", answersFile.file === "answers.txt" &&
      answersFile.bytes?.toString() === correctedAnswers, String(answersFile.file));
    const answersPath = path.join(scratch, "answers.txt");
    fs.writeFileSync(answersPath, answersFile.bytes ?? "");
    const nativeRedirected = nativeFromFile("again", answersPath);
    const againOutput = await page.evaluate(() => [...window.surveyPage.observed.output]);
    check("run again", "console bytes vs native `survey < answers.txt`",
      sameBytes(againOutput, nativeRedirected.output),
      `${againOutput.length} vs ${nativeRedirected.output.length} bytes`);
    const againCoords = await download(page, client, "#coords-link", "again-coords");
    check("run again", "coords.dat and exit status vs native `survey < answers.txt`",
      sameBytes(againCoords.bytes, nativeRedirected.coords) && nativeRedirected.status === 0 &&
        (await page.evaluate(() => window.surveyPage.observed.exitStatus)) === 0);
    // Ctrl-D at the start of a line ends the input.
    await page.click("#start-over");
    await typeSession(page, endedKeys);
    const nativeEnded = nativeAtTerminal("ended", endedKeys);
    const endedScreen = await page.evaluate(() => window.surveyPage.screenText());
    const endedStatus = await page.evaluate(() => window.surveyPage.observed.exitStatus);
    check("Ctrl-D at a line start", "terminal text and exit status vs native program at a terminal",
      endedScreen === (await rendered(page, nativeEnded.transcript)) &&
        endedStatus === nativeEnded.status && endedStatus !== 0, `${endedStatus}\n${endedScreen}`);
    await runAgain(page, (await followPageAdvice(page, "Ctrl-D at a line start")) ?? "");
    const endedAgain = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
      [...window.surveyPage.observed.coords]]);
    check("Ctrl-D at a line start", "run again as the page said: exit status 0, coords.dat of the complete session",
      endedAgain[0] === 0 && sameBytes(endedAgain[1], native.coords), String(endedAgain[0]));

    // Ctrl-D before the pause: the answers kept are the bytes the native program read at a
    // terminal given the same keys, but for the pause's Enter (the last key); a line that Ctrl-D
    // ended keeps no line end. The answers run again end at the same line of the input.
    for (const { name, keys, kept } of endOfInputCases) {
      await page.click("#start-over");
      await typeSession(page, keys);
      const nativeRun = nativeAtTerminal(`kept-${name}`, keys, true);
      const nativeKept = nativeRun.input?.subarray(0, -1).toString();
      const [box, typedOutput] = await page.evaluate(() => [
        document.getElementById("answers").value, [...window.surveyPage.observed.output]]);
      check(`kept answers: ${name}`, "the box holds what the program read, without the pause",
        box === kept && box === nativeKept,
        `box ${JSON.stringify(box)}, native read ${JSON.stringify(nativeRun.input?.toString())}`);
      const keptFile = await download(page, client, "#answers-link", `kept-${name}-download`);
      check(`kept answers: ${name}`, "answers.txt holds the same bytes",
        keptFile.file === "answers.txt" && keptFile.bytes?.toString() === kept, String(keptFile.file));
      await page.click("#run-again");
      await waitFor(page, () => window.surveyPage.observed.exitStatus !== null, "the run again");
      const againOutput = await page.evaluate(() => [...window.surveyPage.observed.output]);
      const record = (bytes) => /RECORD=(\d+)/.exec(Buffer.from(bytes).toString())?.[1];
      check(`kept answers: ${name}`, "run again, the report names the same input line",
        record(typedOutput) !== undefined && record(againOutput) === record(typedOutput),
        `typed RECORD=${record(typedOutput)}, again RECORD=${record(againOutput)}`);
    }

    // A typo at the sixth location: the page asks for the line corrected and location 7 added.
    await page.click("#start-over");
    await typeSession(page, typoKeys);
    const typoCorrected = await followPageAdvice(page, "typo at location 6");
    await page.screenshot({ path: path.join(pageDir, "screenshot-report.png"), fullPage: true });
    const typoNote = await shownNote(page);
    check("typo at location 6", "note 3.5 shown under the terminal in the README's words",
      typoNote !== null && typoNote === readmeNote("3.5"), `${typoNote}\n      README: ${readmeNote("3.5")}`);
    check("typo at location 6", "the page asks for line 12 and location 7",
      (await page.$eval("#retry", (p) => p.textContent)) === "The run ended at location 6 of 7: " +
        "correct line 12 of your answers, then add the answers for location 7, and run again.");
    await runAgain(page, typoCorrected ?? "");
    const typoAgain = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
      [...window.surveyPage.observed.coords]]);
    check("typo at location 6", "run again as the page said: exit status 0, coords.dat of the complete session",
      typoAgain[0] === 0 && sameBytes(typoAgain[1], native.coords), String(typoAgain[0]));
    check("typo at location 6", "after the complete run again, no note is shown",
      (await shownNote(page)) === null);

    // A possible decimal comma pointed out, the program's bytes as the native program's.
    for (const { name, keys, answers: given, warning } of commaCases) {
      if (keys !== undefined) {
        await page.click("#start-over");
        await typeSession(page, keys);
      } else {
        await runAgain(page, given);
      }
      const [shown, hidden, output] = await page.evaluate(() => {
        const comma = document.getElementById("comma");
        return [comma.textContent, comma.offsetParent === null, [...window.surveyPage.observed.output]];
      });
      const nativeRun = keys !== undefined ? nativeAtTerminal(`comma-${name}`, keys, true) : null;
      check(`decimal comma: ${name}`, warning === "" ? "nothing said" : "the warning names the line and location",
        shown === warning && hidden === (warning === ""), JSON.stringify(shown));
      if (nativeRun !== null) {
        check(`decimal comma: ${name}`, "the program's bytes as the native program's",
          sameBytes(output, nativeRun.output), `${output.length} vs ${nativeRun.output?.length} bytes`);
      }
    }

    // A whole session pasted at once, its lines ended by CR LF: one line end each.
    await page.click("#start-over");
    await waitFor(page, () => window.surveyPage.waiting(), "the first prompt");
    await paste(page, completeAnswers.replaceAll("\n", "\r\n"));
    await waitFor(page, () => window.surveyPage.observed.exitStatus !== null, "the pasted run");
    const pasted = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
      [...window.surveyPage.observed.coords]]);
    const pastedAnswers = await page.$eval("#answers", (a) => a.value);
    check("pasted block (CR LF)", "answers, coords.dat and exit status vs the typed session",
      pasted[0] === 0 && sameBytes(pasted[1], native.coords) &&
        pastedAnswers === completeLines.join("\n") + "\n",
      JSON.stringify(pastedAnswers));

    // Line editing: the bytes the program is given and writes, its file and exit status, and the
    // terminal's text, each as the native program's at a pseudo-terminal given the same keys. A
    // control character shows as a mark, and what the widget would carry out is not.
    for (const { name, keys, marks } of editingCases) {
      await page.click("#start-over");
      await typeSession(page, keys);
      const nativeRun = nativeAtTerminal(`keys-${name}`, keys, true);
      const [input, output, exitStatus, coordsMade, text] = await page.evaluate(() => {
        const seen = window.surveyPage.observed;
        return [seen.input, seen.output, seen.exitStatus, seen.coords && [...seen.coords],
          window.surveyPage.screenText()];
      });
      check(`keys: ${name}`, "bytes given to the program vs native at a pseudo-terminal",
        sameBytes(input, nativeRun.input), `page ${JSON.stringify(Buffer.from(input).toString())}` +
          `\n      native ${JSON.stringify(nativeRun.input?.toString())}`);
      check(`keys: ${name}`, "program's output, coords.dat and exit status vs native",
        sameBytes(output, nativeRun.output) && sameBytes(coordsMade, nativeRun.coords) &&
          exitStatus === nativeRun.status && exitStatus === 0,
        `exit ${exitStatus} vs ${nativeRun.status}, ${output.length} vs ${nativeRun.output?.length} bytes`);
      if (marks === undefined) {
        check(`keys: ${name}`, "terminal text vs native at a pseudo-terminal",
          text === (await rendered(page, nativeRun.transcript)), text);
      } else {
        // The screen as the native one's when the line holds only its first character.
        const plain = nativeAtTerminal(`keys-${name}-plain`, [marks[0], ...keys.slice(1)]);
        check(`keys: ${name}`, "control characters shown as marks, nothing else on screen changed",
          text.includes(marks) && text.replace(marks, marks[0]) === (await rendered(page, plain.transcript)),
          text);
      }
    }

    // The same page served over HTTP: a whole typed session gives the same file.
    const server = await serve(pageDir);
    const local = `http://127.0.0.1:${server.address().port}/`;
    try {
      await page.goto(`${local}index.html`);
      await typeSession(page, completeKeys);
      const served = await page.evaluate(() => [window.surveyPage.observed.exitStatus,
        [...window.surveyPage.observed.coords], window.surveyPage.screenText()]);
      check("served over HTTP", "terminal text, coords.dat and exit status vs native",
        served[0] === 0 && sameBytes(served[1], native.coords) && served[2] === expected);
    } finally {
      server.close();
    }
    // A browser without a base64 decoder of its own: the page decodes the program's code itself.
    const older = await browser.newPage();
    older.on("pageerror", (e) => pageErrors.push(String(e)));
    await older.evaluateOnNewDocument(() => delete Uint8Array.fromBase64);
    await older.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    await typeSession(older, completeKeys);
    const decodedByPage = await older.evaluate(() => [typeof Uint8Array.fromBase64,
      window.surveyPage.observed.exitStatus, [...window.surveyPage.observed.coords],
      window.surveyPage.screenText()]);
    await older.close();
    check("no base64 decoder in the browser", "terminal text, coords.dat and exit status vs native",
      decodedByPage[0] === "undefined" && decodedByPage[1] === 0 &&
        sameBytes(decodedByPage[2], native.coords) && decodedByPage[3] === expected);

    // A browser that cannot compile the program's machine code: the run ends, and the page says
    // why in place of an exit status.
    const unable = await browser.newPage();
    unable.on("pageerror", (e) => pageErrors.push(String(e)));
    await unable.evaluateOnNewDocument(() => {
      const compile = WebAssembly.compile;
      WebAssembly.compile = () => compile(new Uint8Array([0, 0x61, 0x73, 0x6d, 9, 9, 9, 9]));
    });
    await unable.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    await waitFor(unable, () => window.surveyPage.observed.startFailure !== null, "the failed start");
    const failedStart = await unable.evaluate(() => [document.getElementById("status").textContent,
      window.surveyPage.observed.exitStatus, document.getElementById("after").hidden]);
    await unable.close();
    check("machine code that does not compile", "the run ends with the reason on the page",
      failedStart[0].startsWith("The program cannot start here: ") && failedStart[0].length > 32 &&
        failedStart[1] === null && failedStart[2] === true, JSON.stringify(failedStart));

    // The student's name: on the map's title, in the downloads' names (made safe for a file name),
    // never in the files' bytes; the hand-in zip opens and holds the three files, the answers as
    // the box holds them at the click.
    const named = await browser.newPage();
    named.on("pageerror", (e) => pageErrors.push(String(e)));
    await named.setViewport({ width: 1000, height: 1400 });
    const namedClient = await named.createCDPSession();
    await named.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    const studentName = "  Zoë <O'Neil> & co/../x  ";
    await named.type("#student-name", studentName);
    await named.focus("#terminal textarea");
    await typeSession(named, completeKeys);
    const namedLinks = await named.evaluate(() => [
      ...["#coords-link", "#map-link", "#handin-link"].map((s) => document.querySelector(s).download),
      document.querySelector("#map svg text.title")?.textContent]);
    check("student's name", "on the map's title, and in each download's name made safe",
      namedLinks.join("|") === "coords-Zoë-O-Neil-co-x.dat|map-Zoë-O-Neil-co-x.svg|" +
        "survey-Zoë-O-Neil-co-x.zip|Map of the survey by Zoë <O'Neil> & co/../x", namedLinks.join("|"));
    const namedCoords = await download(named, namedClient, "#coords-link", "named-coords");
    const namedMap = await download(named, namedClient, "#map-link", "named-map");
    const namedSvg = await named.evaluate(() => [...window.surveyPage.observed.mapBytes]);
    check("student's name", "coords.dat's bytes unchanged, the map's the picture shown",
      namedCoords.file === "coords-Zoë-O-Neil-co-x.dat" && sameBytes(namedCoords.bytes, native.coords) &&
        namedMap.file === "map-Zoë-O-Neil-co-x.svg" && sameBytes(namedMap.bytes, namedSvg) &&
        !sameBytes(namedSvg, nativeSvg), `${namedCoords.file} ${namedMap.file}`);
    const editedAnswers = completeAnswers.slice(0, -1) + "edited after the run\n";
    await named.$eval("#answers", (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event("input"));
    }, editedAnswers);
    const handed = await download(named, namedClient, "#handin-link", "named-handin");
    const zipPath = path.join(scratch, "handin.zip");
    fs.writeFileSync(zipPath, handed.bytes ?? "");
    const unzipped = spawnSync("python3", ["-c", "import json, sys, zipfile\n" +
      "z = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n" +
      "print(json.dumps({n: z.read(n).hex() for n in z.namelist()}))", zipPath]);
    const members = unzipped.status === 0 ? JSON.parse(unzipped.stdout) : {};
    check("student's name", "the hand-in zip opens and holds coords.dat, map.svg and answers.txt",
      handed.file === "survey-Zoë-O-Neil-co-x.zip" &&
        Object.keys(members).sort().join() === "answers.txt,coords.dat,map.svg" &&
        sameBytes(Buffer.from(members["coords.dat"], "hex"), native.coords) &&
        sameBytes(Buffer.from(members["map.svg"], "hex"), namedSvg) &&
        Buffer.from(members["answers.txt"], "hex").toString() === editedAnswers,
      `${handed.file} ${unzipped.stderr} ${Object.keys(members)}`);
    await named.close();

    // The downloads' addresses, counted as the page makes and releases them: after several runs
    // only those behind the page's links live, typing in the answers box makes none, and the
    // answers link still gives the box's text as it is at the click, a large one too.
    const counted = await browser.newPage();
    counted.on("pageerror", (e) => pageErrors.push(String(e)));
    await counted.setViewport({ width: 1000, height: 1400 });
    await counted.evaluateOnNewDocument(() => {
      const live = new Set();
      let made = 0;
      const create = URL.createObjectURL;
      const revoke = URL.revokeObjectURL;
      URL.createObjectURL = (blob) => {
        const url = create(blob);
        live.add(url);
        made += 1;
        return url;
      };
      URL.revokeObjectURL = (url) => {
        live.delete(url);
        revoke(url);
      };
      window.downloadAddresses = { live: () => [...live], made: () => made };
    });
    const countedClient = await counted.createCDPSession();
    await counted.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    await typeSession(counted, completeKeys);
    for (let run = 0; run < 3; ++run) {
      await counted.click("#run-again");
      await waitFor(counted, () => window.surveyPage.observed.exitStatus !== null, "a run again");
    }
    const addresses = await counted.evaluate(() => [window.downloadAddresses.live(),
      ["#coords-link", "#map-link", "#answers-link"].map((s) => document.querySelector(s).href)]);
    check("downloads", "after four runs, only the addresses behind the page's links live",
      addresses[0].length > 0 && addresses[0].every((url) => addresses[1].includes(url)),
      JSON.stringify(addresses));
    const large = "n\n1.125 2.375\n".repeat(Math.ceil((1 << 20) / 14));
    await counted.$eval("#answers", (box, text) => {
      box.value = text;
      box.dispatchEvent(new Event("input"));
    }, large);
    const madeBefore = await counted.evaluate(() => window.downloadAddresses.made());
    await counted.focus("#answers");
    await counted.keyboard.press("End");
    await counted.keyboard.type("y\n");
    const madeByTyping = (await counted.evaluate(() => window.downloadAddresses.made())) - madeBefore;
    const largeFile = await download(counted, countedClient, "#answers-link", "large-answers");
    check("downloads", "typing in a 1 MB answers box makes no download; the link gives the box's text",
      madeByTyping === 0 && largeFile.bytes?.toString() === large + "y\n",
      `${madeByTyping} made, ${largeFile.bytes?.length} bytes downloaded`);
    await counted.close();

    // A phone: 390x844 with touch. The answers come as an on-screen keyboard sends them, as text
    // input and compositions, not key presses (Enter is a key). The terminal keeps 80 columns
    // within the width, nothing scrolls sideways, every control is within reach and works by a
    // tap, and the map fits the width and can be zoomed within its box.
    const phone = await browser.newPage();
    phone.on("pageerror", (e) => pageErrors.push(String(e)));
    await phone.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true,
      hasTouch: true }, userAgent: "Mozilla/5.0 (Linux; Android 14; Phone) Mobile" });
    const phoneClient = await phone.createCDPSession();
    await phone.goto(pathToFileURL(path.join(pageDir, "index.html")).href);
    const layout = () => phone.evaluate(() => {
      const box = (selector) => {
        const r = document.querySelector(selector).getBoundingClientRect();
        return { left: r.left, right: r.right, width: r.width };
      };
      return { page: document.documentElement.scrollWidth, view: window.innerWidth,
        columns: window.surveyPage.columns(), screen: box("#terminal .xterm-screen") };
    });
    await waitFor(phone, () => window.surveyPage.waiting(), "the first prompt on the phone");
    const atStart = await layout();
    for (const [n, line] of completeKeys.map((keys) => keys.replace(/.\x08/g, "")).entries()) {
      await waitFor(phone, () => window.surveyPage.waiting() ||
        window.surveyPage.observed.exitStatus !== null, "the program to wait for a line");
      await phone.evaluate(() => window.surveyPage.settled());
      // Every other line is composed word by word, as a keyboard that suggests words does.
      if (n % 2 === 1) {
        for (const word of line.split(/(?<= )/)) {
          for (let i = 1; i <= word.length; ++i) {
            await phoneClient.send("Input.imeSetComposition", { text: word.slice(0, i),
              selectionStart: i, selectionEnd: i });
          }
          await phoneClient.send("Input.insertText", { text: word });
        }
      } else {
        for (const ch of line) await phoneClient.send("Input.insertText", { text: ch });
      }
      await phone.keyboard.press("Enter");
    }
    await waitFor(phone, () => window.surveyPage.observed.exitStatus !== null, "the phone's run");
    const phoneRun = await phone.evaluate(() => [window.surveyPage.observed.exitStatus,
      [...window.surveyPage.observed.coords], window.surveyPage.screenText(),
      document.getElementById("answers").value]);
    // The native program typed at with the same answers (without the slips Backspace corrects).
    const phoneKeys = completeKeys.map((line) => line.replace(/.\x08/g, ""));
    const nativePhone = nativeAtTerminal("phone", phoneKeys);
    const phoneExpected = await rendered(phone, nativePhone.transcript);
    check("phone", "on-screen keyboard's text and compositions read as typed: terminal text, " +
      "coords.dat, answers vs native", phoneRun[0] === 0 && sameBytes(phoneRun[1], nativePhone.coords) &&
      phoneRun[2] === phoneExpected && phoneRun[3] === completeLines.join("\n") + "\n",
      `${phoneRun[0]} ${JSON.stringify(phoneRun[3])}\n${phoneRun[2]}`);
    const atEnd = await layout();
    check("phone", "80 columns within the width, nothing scrolls sideways",
      [atStart, atEnd].every((l) => l.columns === 80 && l.screen.left >= 0 &&
        l.screen.right <= l.view && l.screen.width > 0.8 * l.view && l.page <= l.view),
      JSON.stringify([atStart, atEnd]));
    const controls = ["#student-name", "#coords-link", "#map-link", "#handin-link", "#map-zoom",
      "#answers", "#run-again", "#answers-link", "#start-over"];
    const reach = await phone.evaluate((list) => list.map((selector) => {
      const r = document.querySelector(selector).getBoundingClientRect();
      return { selector, left: r.left, right: r.right, height: r.height };
    }), controls);
    check("phone", "every control within the width and tall enough to tap",
      reach.every((c) => c.left >= 0 && c.right <= 390 && c.height >= 24), JSON.stringify(reach));
    const mapFit = await phone.evaluate(() => [document.querySelector("#map svg")
      .getBoundingClientRect().width, document.getElementById("map").clientWidth]);
    await phone.tap("#map-zoom");
    const mapZoomed = await phone.evaluate(() => [document.querySelector("#map svg")
      .getBoundingClientRect().width, document.getElementById("map").scrollWidth,
      document.getElementById("map").clientWidth, document.documentElement.scrollWidth]);
    check("phone", "the map fits the width, and a tap zooms it within its box",
      mapFit[0] <= mapFit[1] && mapFit[0] > 0.9 * mapFit[1] && mapZoomed[0] >= 1000 &&
        mapZoomed[1] > mapZoomed[2] && mapZoomed[3] <= 390, JSON.stringify([mapFit, mapZoomed]));
    await phone.tap("#map-zoom");
    await phone.screenshot({ path: path.join(pageDir, "screenshot-phone.png") });
    await phone.tap("#run-again");
    await waitFor(phone, () => window.surveyPage.observed.exitStatus !== null, "the phone's run again");
    check("phone", "a tap on the run-again button runs again from the answers",
      (await phone.evaluate(() => [window.surveyPage.observed.exitStatus, window.surveyPage.observed.runs]))
        .join() === "0,2");
    await phone.close();

    const fetched = requests.filter((url) => !/^(file|data|blob):/.test(url) && !url.startsWith(local));
    check("whole page", "nothing fetched but the page's own files", requests.length > 0 &&
      fetched.length === 0, fetched.join("\n"));

    // The zip's own short guide, beside index.html in the unpacked folder: how to open the page,
    // that it works offline, where the downloads go and how to serve it.
    const guidePath = path.join(pageDir, "README.txt");
    const guide = fs.existsSync(guidePath) ? fs.readFileSync(guidePath, "utf8").replace(/\s+/g, " ") : "";
    const guideSays = [/open index\.html in a browser/, /works offline/,
      /where your browser puts downloads/, /any static web server/];
    check("whole page", "the zip's README.txt explains opening, offline use, downloads and serving",
      guideSays.every((said) => said.test(guide)), guideSays.filter((said) => !said.test(guide)).join(" "));
    check("whole page", "no uncaught error in the page", pageErrors.length === 0, pageErrors.join("\n"));
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  const failed = results.filter((r) => !r.pass).length;
  console.log(`${results.length - failed} of ${results.length} checks passed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
