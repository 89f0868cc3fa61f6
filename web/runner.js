// runner.js — the program's runs: its machine code compiled once, each run instantiated from it
// with the page as its host (the terminal, or the answers as a redirected file), and the results
// shown when it ends. The first run starts before the terminal widget is loaded (its machine
// code compiles meanwhile).
"use strict";

// The browser's own decoder where it has one: a loop in script costs the page milliseconds.
function bytesOfBase64(text) {
  if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The program's machine code, compiled once, as soon as the page has it: the compiler works in
// the background while the terminal widget loads, and every run instantiates the same code.
const programCode = WebAssembly.compile(bytesOfBase64(surveyProgramCode));

// The coordinate file the run left: its name as the program opens it, where the host keeps it,
// both asked of the program itself once it is loaded.
function coordinateFileOf(module) {
  const name = module.UTF8ToString(module._coordinate_file_name());
  const path = module.UTF8ToString(module._coordinate_file_path());
  return () => {
    if (path === "" || !module.FS.analyzePath(path).exists) return null;
    return { name, bytes: module.FS.readFile(path) };
  };
}

// One run of the program. Without answers the terminal is its console; with them, they are its
// standard input, read as a redirected file is. Resolves with the exit status, or with the
// reason the program could not start.
function runProgram(answers) {
  const interactive = answers === null;
  let position = 0;
  const host = {
    isConsole: (stream) => stream !== 0 || interactive,
    write: (stream, bytes) => {
      for (const b of bytes) observed.output.push(b);
      show(bytes);
    },
    read: (count) => {
      const part = answers.subarray(position, position + count);
      position += part.length;
      return part;
    },
    readLine: (count) => editor.readLine(count),
  };
  return new Promise((resolve) => {
    let ended = false;
    let coordinates = () => null;
    const finish = (outcome) => {
      if (ended) return;
      ended = true;
      resolve({ ...outcome, coords: outcome.failure === undefined ? coordinates() : null });
    };
    const module = {
      surveyPage: host,
      print: () => {},
      printErr: () => {},
      instantiateWasm: (imports, receive) => {
        programCode
          .then((code) => WebAssembly.instantiate(code, imports).then((i) => receive(i, code)))
          .catch((e) => finish({ failure: String(e?.message ?? e) }));
        return {};
      },
      onRuntimeInitialized: () => (coordinates = coordinateFileOf(module)),
      // Called at the program's own exit, never while it only waits for a line. The exit is also
      // thrown through the page's call stack (see isExitStatus): it is the end, not an error.
      onExit: (code) => finish({ code }),
    };
    createSurvey(module);
  });
}

function isExitStatus(reason) {
  return reason !== null && typeof reason === "object" && reason.name === "ExitStatus";
}
// Any other error that nothing caught is kept for the tests (where the browser's driver cannot
// report them itself).
window.addEventListener("unhandledrejection", (e) => {
  if (isExitStatus(e.reason)) e.preventDefault();
  else observed.uncaught.push("unhandled rejection: " + String(e.reason?.message ?? e.reason));
});
window.addEventListener("error", (e) => {
  if (isExitStatus(e.error)) e.preventDefault();
  else observed.uncaught.push(String(e.message));
});

async function run(answers) {
  hideResults();
  clearTerminal();
  observed.output = [];
  observed.input = [];
  observed.exitStatus = null;
  observed.startFailure = null;
  observed.runs += 1;
  if (answers === null) editor.start();
  if (term !== null) term.focus();
  const { code, coords, failure } = await runProgram(answers);
  editor.listening = false;
  if (failure !== undefined) {
    statusLine.textContent = "The program cannot start here: " + failure;
    observed.startFailure = failure;
    return;
  }
  await showResults(code, coords, answers === null ? editor.answers() : null);
  await settled();
  observed.exitStatus = code;
}

document.getElementById("run-again").addEventListener("click", () =>
  run(encoder.encode(answersBox.value))
);
document.getElementById("start-over").addEventListener("click", () => run(null));

run(null);
if (typeof Terminal !== "undefined") openTerminal();
else document.addEventListener("DOMContentLoaded", openTerminal);
