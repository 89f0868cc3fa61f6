// native_program.mjs — the native program and map tool as the web tests run them, in a scratch
// folder of the test's: at a pseudo-terminal typed at with keys, with answers from a file, and
// survey-map's picture of a coordinate file.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

// Marks a line of keys that the page is given as a paste rather than typed.
export const PASTE = "\u2398";

export const sameBytes = (a, b) =>
  a !== null && a !== undefined && b !== null && b !== undefined &&
  Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// The text the page's own terminal widget shows for a transcript's bytes. It runs in the page
// (passed to the engine's evaluate), so it may use nothing from this module.
export const renderedInPage = async (list) => {
  const box = document.createElement("div");
  document.body.append(box);
  const term = new Terminal({ cols: 80, rows: 30, scrollback: 5000 });
  term.open(box);
  await new Promise((resolve) => term.write(new Uint8Array(list), resolve));
  const buffer = term.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  term.dispose();
  box.remove();
  return lines.join("\n");
};

// The answers a run at a terminal kept: the lines the program read, without the one that ended
// its closing pause.
export function keptAnswers(input) {
  const text = Buffer.from(input).toString();
  if (text === "") return text;
  return text.slice(0, text.lastIndexOf("\n", text.length - 2) + 1);
}

export function nativeRuns(nativeBuild, scratch) {
  const nativeProgram = path.join(nativeBuild, "survey");
  const nativeMap = path.join(nativeBuild, "survey-map");

    function freshDir(name) {
    const dir = path.join(scratch, name);
    fs.mkdirSync(dir);
    return dir;
  }
  
  // The native program at a terminal, typed at with the same keys (Backspace as DEL). With streams,
  // also the bytes the terminal's line discipline gave it and those it wrote (under strace).
    function nativeAtTerminal(name, keys, streams = false) {
    const dir = freshDir(name);
    const keysFile = path.join(dir, "keys");
    fs.writeFileSync(keysFile, keys.map((k) => k.replaceAll("\b", "\x7f").replace(PASTE, ""))
      .join("\n") + "\n");
    const streamsFile = path.join(dir, "streams.json");
    const run = spawnSync("python3", [path.join(here, "terminal_session.py"), nativeProgram, dir,
      keysFile, ...(streams ? [streamsFile] : [])],
      { env: { ...process.env, PATH: `${nativeBuild}:${process.env.PATH}` }, maxBuffer: 1 << 24 });
    const result = { transcript: run.stdout, status: run.status, coords: readIfAny(path.join(dir, "coords.dat")) };
    if (streams && fs.existsSync(streamsFile)) {
      const { input, output } = JSON.parse(fs.readFileSync(streamsFile, "utf8"));
      Object.assign(result, { input: Buffer.from(input, "hex"), output: Buffer.from(output, "hex") });
    }
    return result;
  }
  
  // The native program with its standard input redirected from a file.
    function nativeFromFile(name, answersFile) {
    const dir = freshDir(name);
    const run = spawnSync(nativeProgram, [], { cwd: dir, input: fs.readFileSync(answersFile),
      env: { ...process.env, TMPDIR: dir, PATH: `${nativeBuild}:${process.env.PATH}` } });
    return { output: run.stdout, status: run.status, coords: readIfAny(path.join(dir, "coords.dat")) };
  }
  
    function readIfAny(file) {
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  }
  
    function nativeMapOf(coords, name) {
    const dir = freshDir(name);
    fs.writeFileSync(path.join(dir, "coords.dat"), coords);
    const svg = path.join(dir, "coords.svg");
    spawnSync(nativeMap, [path.join(dir, "coords.dat"), "-o", svg]);
    return fs.readFileSync(svg);
  }

  return { freshDir, atTerminal: nativeAtTerminal, fromFile: nativeFromFile, mapOf: nativeMapOf };
}
