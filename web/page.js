// page.js — the survey in a page: the program runs as WebAssembly behind a terminal. The terminal
// has a line editor of its own (as a terminal's line discipline does) and hands the program one
// line at a time; after the run the page offers the coordinate file, its map and the answers
// typed, which can be edited and given to a new run as a redirected file. The first run starts
// before the terminal widget is loaded (its machine code compiles meanwhile); what it writes
// before the terminal is there waits for it.
"use strict";

(function () {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const CTRL_D = "\x04";
  const CTRL_R = "\x12";
  const CTRL_U = "\x15";
  const CTRL_V = "\x16";
  const CTRL_W = "\x17";
  const NEVER_IN_A_LINE = new Set(["\x03", "\x1c", "\x1a", "\x11", "\x13"]);

  // How a character typed is echoed: a control character as a mark a reader sees.
  function markOf(ch) {
    const code = ch.codePointAt(0);
    if (ch === "\t") return ch;
    if (code < 0x20 || code === 0x7f) return "^" + String.fromCharCode(code ^ 0x40);
    if (code >= 0x80 && code < 0xa0) return "<" + code.toString(16).toUpperCase() + ">";
    return ch;
  }

  // The word erase's word characters, as the line discipline counts them: letters, digits and _,
  // and every character beyond ASCII except U+05C0..U+05FF (whose first UTF-8 byte the discipline
  // takes for a sign).
  function isWordCharacter(ch) {
    const code = ch.codePointAt(0);
    if (code < 0x80) return /[A-Za-z0-9_]/.test(ch);
    return code < 0x5c0 || code > 0x5ff;
  }

  let term = null; // the terminal, once its widget has loaded
  let early = []; // what the program wrote before that

  // The program's machine code, compiled once, as soon as the page has it: the compiler works in
  // the background while the terminal widget loads, and every run instantiates the same code.
  const programCode = WebAssembly.compile(bytesOfBase64(surveyProgramCode));

  // The browser's own decoder where it has one: a loop in script costs the page milliseconds.
  function bytesOfBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const statusLine = document.getElementById("status");
  const after = document.getElementById("after");
  const answersBox = document.getElementById("answers");
  const answersLink = document.getElementById("answers-link");

  // What the tests and the benchmark read: the program's own bytes, the run's outcome.
  const observed = {
    output: [], // every byte the program wrote to its standard streams, in order
    input: [], // every byte the terminal's lines gave the program, in order
    exitStatus: null,
    runs: 0,
    firstPromptAt: null, // when the terminal first showed the program waiting (ms since navigation)
    firstWaitAt: null, // when the program first waited for a line, terminal or not
    terminalOpenAt: null, // when the terminal widget was ready for the program's bytes
    mapBytes: null,
    uncaught: [], // errors that nothing in the page caught, as the page saw them
    coords: null,
  };

  // The terminal's line editor, the line discipline of a terminal in its usual mode: what is
  // typed is echoed and edited until Enter; whole lines wait in a queue until the program asks
  // for one. Erase (Backspace), kill (Ctrl-U), word erase (Ctrl-W), reprint (Ctrl-R), literal
  // next (Ctrl-V) and end of input (Ctrl-D) are the discipline's; Ctrl-C, Ctrl-\ and Ctrl-Z (a
  // terminal's signals) and Ctrl-S, Ctrl-Q (its flow control) never reach a line, and do nothing
  // here. Any other character, a control one too, goes into the line as a terminal passes it on
  // (Tab, the bytes of an arrow key): a control character is echoed as a visible mark, C0 ones as
  // the discipline echoes them (^A, ^[), C1 ones as <9B>, so none is carried out by the widget.
  const editor = {
    listening: false,
    line: [], // the line being typed: each character with the columns its echo took
    ready: [], // finished lines as a terminal gives them (ended by LF); an empty one ends the input
    lastReadEnded: false, // whether the program's last read met the end of the input
    afterCR: false,
    literalNext: false,
    waiter: null,

    start() {
      this.listening = true;
      this.line = [];
      this.ready = [];
      this.lastReadEnded = false;
      this.afterCR = false;
      this.literalNext = false;
    },

    // A line end written CR LF within one piece of input (pasted, say) is one line end; Enter and
    // Ctrl-J pressed one after the other are two, as at a terminal.
    feed(data) {
      if (!this.listening) return;
      this.afterCR = false;
      for (const ch of data) this.key(ch);
      this.wake();
    },

    key(ch) {
      const afterCR = this.afterCR;
      this.afterCR = ch === "\r";
      if (this.literalNext) {
        this.literalNext = false;
        echo("\b"); // over the ^ that stood for it
        return this.insert(ch);
      }
      if (ch === "\n" && afterCR) return;
      if (ch === "\r" || ch === "\n") return this.finish("\n");
      if (ch === "\x7f" || ch === "\b") return this.eraseBack(1, () => true);
      if (ch === CTRL_U) return this.eraseBack(this.line.length, () => true);
      if (ch === CTRL_W) return this.eraseWord();
      if (ch === CTRL_D) return this.line.length === 0 ? this.endInput() : this.finish("");
      if (ch === CTRL_R) return this.reprint();
      if (ch === CTRL_V) {
        this.literalNext = true;
        return echo("^");
      }
      if (NEVER_IN_A_LINE.has(ch)) return;
      this.insert(ch);
    },

    insert(ch) {
      const from = column;
      echo(markOf(ch));
      this.line.push({ ch, width: column - from });
    },

    // The last count characters, as the discipline erases them: each one's columns are blanked
    // (a tab's are only stepped back over).
    eraseBack(count, keep) {
      for (let n = 0; n < count && this.line.length > 0; ++n) {
        const { ch, width } = this.line[this.line.length - 1];
        if (!keep(ch)) break;
        this.line.pop();
        echo(ch === "\t" ? "\b".repeat(width) : "\b \b".repeat(width));
      }
    },

    // The discipline's word: trailing characters up to and including a run of word characters.
    eraseWord() {
      let seen = false;
      this.eraseBack(this.line.length, (ch) => {
        if (isWordCharacter(ch)) seen = true;
        else if (seen) return false;
        return true;
      });
    },

    reprint() {
      echo(markOf(CTRL_R) + "\r\n");
      for (const entry of this.line) {
        const from = column;
        echo(markOf(entry.ch));
        entry.width = column - from;
      }
    },

    // A line ended by Ctrl-D reaches the program as typed.
    finish(lineEnd) {
      const text = this.line.map((entry) => entry.ch).join("") + lineEnd;
      this.line = [];
      if (lineEnd !== "") echo("\r\n");
      this.ready.push(encoder.encode(text));
    },

    endInput() {
      this.ready.push(new Uint8Array(0));
    },

    // The answers, as a file would hold them: the lines the program read, without the one that
    // ended its closing pause (every run at the terminal that ends by itself pauses).
    answers() {
      const text = decoder.decode(new Uint8Array(observed.input));
      if (this.lastReadEnded || text === "") return text;
      const lastLineEnd = text.lastIndexOf("\n", text.length - 2);
      return text.slice(0, lastLineEnd + 1);
    },

    // The next line, or as much of it as count bytes hold, as the POSIX console gives it: a line
    // ending in LF comes with CR LF, and the part left over of a longer line comes next time.
    readLine(count) {
      if (observed.firstWaitAt === null) observed.firstWaitAt = performance.now();
      if (term !== null) noteFirstPrompt();
      return new Promise((resolve) => {
        this.waiter = { count, resolve };
        this.wake();
      });
    },

    wake() {
      if (this.waiter === null || this.ready.length === 0) return;
      const { count, resolve } = this.waiter;
      this.waiter = null;
      const line = this.ready[0];
      const part = line.subarray(0, count - 1); // room for the CR that goes before the LF
      if (part.length < line.length) this.ready[0] = line.subarray(part.length);
      else this.ready.shift();
      for (const b of part) observed.input.push(b);
      this.lastReadEnded = part.length === 0;
      if (part.length === 0 || part[part.length - 1] !== 0x0a) return resolve(part);
      const ended = new Uint8Array(part.length + 1);
      ended.set(part.subarray(0, part.length - 1));
      ended.set([0x0d, 0x0a], part.length - 1);
      resolve(ended);
    },
  };

  function noteFirstPrompt() {
    if (observed.firstPromptAt !== null) return;
    term.write("", () => {
      if (observed.firstPromptAt === null) observed.firstPromptAt = performance.now();
    });
  }

  // The terminal keeps its 80 columns on any screen, as a console does: where they do not fit at
  // the usual size (a phone), the font is made smaller until they do, so that the program's lines
  // stay whole and nothing scrolls sideways. The page can still be zoomed to read them.
  const COLUMNS = 80;
  const FONT_SIZE = 15;
  function fitTerminal() {
    const box = document.getElementById("terminal");
    const style = getComputedStyle(box);
    const room = box.parentElement.clientWidth - parseFloat(style.paddingLeft) -
      parseFloat(style.paddingRight);
    const screen = () => term.element.querySelector(".xterm-screen").getBoundingClientRect().width;
    let size = FONT_SIZE;
    term.options.fontSize = size;
    if (screen() <= room) return;
    size = Math.floor(((size * room) / screen()) * 4) / 4;
    term.options.fontSize = size;
    // The widget rounds its cells to device pixels: the last quarter points are found by trying.
    while (screen() > room && size > 4) {
      size -= 0.25;
      term.options.fontSize = size;
    }
  }

  // An on-screen keyboard sends its text in compositions (a word at a time, shown in the
  // keyboard's own strip until it is committed) rather than as key presses. The page takes each
  // committed text itself, as typed, and empties the widget's hidden text box after it: the
  // widget's own reading of that box goes by positions in it, which a keyboard that starts the
  // next word elsewhere in the box leaves wrong. At the target, these listeners run before the
  // widget's.
  function readCompositions(input) {
    const hide = (e) => e.stopImmediatePropagation();
    input.addEventListener("compositionstart", hide, true);
    input.addEventListener("compositionupdate", hide, true);
    input.addEventListener("compositionend", (e) => {
      e.stopImmediatePropagation();
      input.value = "";
      if (e.data) editor.feed(e.data);
    }, true);
  }

  function openTerminal() {
    term = new Terminal({ cols: COLUMNS, rows: 30, scrollback: 5000, cursorBlink: true,
      fontSize: FONT_SIZE });
    term.open(document.getElementById("terminal"));
    fitTerminal();
    window.addEventListener("resize", fitTerminal);
    readCompositions(term.textarea);
    term.onData((data) => editor.feed(data));
    observed.terminalOpenAt = performance.now();
    for (const bytes of early) term.write(bytes);
    early = [];
    if (editor.waiter !== null) noteFirstPrompt();
    term.focus();
  }

  // The cursor's column as the line discipline counts it (a tab's echo, and its erase, depend on
  // it): from the program's bytes and the echo alike, one per character, wrapping not counted.
  let column = 0;
  function advance(code) {
    if (code === 0x0a || code === 0x0d) column = 0;
    else if (code === 0x08) column = Math.max(0, column - 1);
    else if (code === 0x09) column = (column | 7) + 1;
    else if (code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xc0)) column += 1;
  }

  function echo(text) {
    for (const ch of text) advance(Math.min(ch.codePointAt(0), 0xc0));
    term.write(text);
  }

  // The program's bytes reach the terminal as they are; a line feed alone is shown as a new line.
  let lastShown = 0;
  function show(bytes) {
    const shown = [];
    for (const b of bytes) {
      if (b === 0x0a && lastShown !== 0x0d) shown.push(0x0d);
      shown.push(b);
      lastShown = b;
      advance(b);
    }
    if (shown.length === 0) return;
    if (term !== null) term.write(new Uint8Array(shown));
    else early.push(new Uint8Array(shown));
  }

  // The survey's locations (the bounds of its arrays).
  const LOCATIONS = 7;

  // After a run that a bad or missing answer ended: where it stopped and what the answers box
  // still lacks, read from the program's own words (its report names the note and the line of
  // the input; each finished location says "Complete!").
  function retryAdvice(code, text) {
    const note = /see\s+note\s+(\d+)\.(\d+)/.exec(text);
    if (code === 0 || note === null || note[1] !== "3") return "";
    const at = Math.min((text.match(/Writing coordinate set +\d+\.\.\. Complete!/g) ?? []).length + 1,
      LOCATIONS);
    const locations = (from) =>
      from === LOCATIONS ? `location ${from}` : `locations ${from} to ${LOCATIONS}`;
    const rest = at < LOCATIONS ? `, then add the answers for ${locations(at + 1)}` : "";
    if (note[2] === "2") {
      return `The answers ran out at location ${at} of ${LOCATIONS}: add what location ${at} ` +
        `still lacks${rest}, and run again.`;
    }
    const line = /RECORD=(\d+)/.exec(text);
    const which = line === null ? "the line" : `line ${line[1]}`;
    return `The run ended at location ${at} of ${LOCATIONS}: correct ${which} of your answers` +
      `${rest}, and run again.`;
  }

  // The note a report names, in the README's words (survey_notes.js, made from the README), its
  // `code` spans as code; loaded when a report first names one.
  let notes = null;
  async function showNote(text) {
    const box = document.getElementById("note");
    box.hidden = true;
    const named = /see\s+note\s+(\d+\.\d+)/.exec(text);
    if (named === null) return;
    if (notes === null) notes = loadScript("survey_notes.js").then(() => surveyNotes);
    const note = (await notes)[named[1]];
    if (note === undefined) return;
    document.getElementById("note-title").textContent = note.title;
    const paragraph = document.getElementById("note-text");
    paragraph.textContent = "";
    note.text.split("`").forEach((part, i) => {
      if (i % 2 === 0) return paragraph.append(part);
      const code = document.createElement("code");
      code.textContent = part;
      paragraph.append(code);
    });
    box.hidden = false;
  }

  function statusInWords(code) {
    if (code === 0) return "The run ended normally (exit status 0).";
    if (code === 4) return "The run ended with an error report (exit status 4).";
    return "The run ended with exit status " + code + ".";
  }

  // One run of the program. Without answers the terminal is its console; with them, they are its
  // standard input, read as a redirected file is.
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
      const module = {
        surveyPage: host,
        print: () => {},
        printErr: () => {},
        instantiateWasm: (imports, receive) => {
          programCode
            .then((code) => WebAssembly.instantiate(code, imports).then((i) => receive(i, code)))
            .catch((e) => (statusLine.textContent = "The program cannot start here: " + e.message));
          return {};
        },
      };
      const finish = (code) => {
        if (ended) return;
        ended = true;
        resolve({ code, module });
      };
      // Called at the program's own exit, never while it only waits for a line. The exit is also
      // thrown through the page's call stack (see isExitStatus): it is the end, not an error.
      module.onExit = finish;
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

  function coordinateFile(module) {
    const path = "/tmp/coords.dat";
    return module.FS.analyzePath(path).exists ? module.FS.readFile(path) : null;
  }

  // The map's code is loaded when the first run has ended, so that it does not delay the start.
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("cannot load " + src));
      document.body.append(script);
    });
  }

  let mapModule = null;
  function drawMap(bytes) {
    if (mapModule === null) {
      mapModule = loadScript("survey_map_page.js").then(() =>
        createSurveyMap({ print: () => {}, printErr: () => {} })
      );
    }
    return mapModule.then((map) => {
      const at = map._malloc(Math.max(bytes.length, 1));
      map.HEAPU8.set(bytes, at);
      const drawn = map._draw_coordinate_file(at, bytes.length);
      map._free(at);
      const start = map._picture_bytes();
      return { drawn, picture: map.HEAPU8.slice(start, start + map._picture_length()) };
    });
  }

  function downloadUrl(link, bytes) {
    if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  }

  async function showResults(code, module, typed) {
    const fileLine = document.getElementById("file-line");
    const mapBox = document.getElementById("map");
    fileLine.textContent = "";
    mapBox.textContent = "";
    zoomButton.hidden = true;
    const coords = coordinateFile(module);
    observed.coords = coords;
    observed.mapBytes = null;
    if (coords === null) {
      fileLine.textContent = "The run wrote no coordinate file.";
    } else {
      const link = document.createElement("a");
      link.id = "coords-link";
      link.download = "coords.dat";
      link.textContent = "coords.dat";
      downloadUrl(link, coords);
      fileLine.append("The coordinate file C:\\temp\\coords.dat (" + coords.length + " bytes): ");
      fileLine.append(link);
      const { drawn, picture } = await drawMap(coords);
      if (drawn) {
        observed.mapBytes = picture;
        const mapLink = document.createElement("a");
        mapLink.id = "map-link";
        mapLink.download = "map.svg";
        mapLink.textContent = "map.svg";
        downloadUrl(mapLink, picture);
        fileLine.append(", its map: ", mapLink);
        mapBox.innerHTML = decoder.decode(picture);
        mapBox.classList.remove("zoomed");
        zoomButton.hidden = false;
      } else {
        mapBox.textContent = "No map: " + decoder.decode(picture);
      }
    }
    if (typed !== null) answersBox.value = typed;
    downloadUrl(answersLink, encoder.encode(answersBox.value));
    statusLine.textContent = statusInWords(code);
    const written = decoder.decode(new Uint8Array(observed.output));
    document.getElementById("retry").textContent = retryAdvice(code, written);
    await showNote(written);
    after.hidden = false;
  }

  async function run(answers) {
    after.hidden = true;
    document.getElementById("note").hidden = true;
    statusLine.textContent = "";
    if (term !== null) term.reset();
    lastShown = 0;
    column = 0;
    observed.output = [];
    observed.input = [];
    observed.exitStatus = null;
    observed.runs += 1;
    if (answers === null) editor.start();
    if (term !== null) term.focus();
    const { code, module } = await runProgram(answers);
    editor.listening = false;
    await showResults(code, module, answers === null ? editor.answers() : null);
    await settled();
    observed.exitStatus = code;
  }

  // The map fits the width; zoomed, it has its own size and scrolls in its box.
  const zoomButton = document.getElementById("map-zoom");
  zoomButton.addEventListener("click", () => {
    const zoomed = document.getElementById("map").classList.toggle("zoomed");
    zoomButton.textContent = zoomed ? "Fit the map to the page" : "Zoom the map";
    zoomButton.setAttribute("aria-pressed", String(zoomed));
  });

  answersBox.addEventListener("input", () =>
    downloadUrl(answersLink, encoder.encode(answersBox.value))
  );
  document.getElementById("run-again").addEventListener("click", () =>
    run(encoder.encode(answersBox.value))
  );
  document.getElementById("start-over").addEventListener("click", () => run(null));

  function settled() {
    return new Promise((resolve) => (term !== null ? term.write("", resolve) : resolve()));
  }

  // The terminal's text, line by line, as a reader sees it.
  function screenText() {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
    while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
    return lines.join("\n");
  }

  window.surveyPage = {
    observed,
    screenText,
    settled,
    waiting: () => term !== null && editor.waiter !== null,
    columns: () => term.cols,
  };
  run(null);
  if (typeof Terminal !== "undefined") openTerminal();
  else document.addEventListener("DOMContentLoaded", openTerminal);
})();
