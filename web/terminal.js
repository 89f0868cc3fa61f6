// terminal.js — the terminal the program runs behind: the widget, opened once its script has
// loaded (what the program writes before that waits for it), kept at 80 columns on any screen,
// with the cursor's column as the line editor needs it. The widget starts a new line at a line
// feed, as the program's console does.
"use strict";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

let term = null; // the terminal, once its widget has loaded
let early = []; // what the program wrote before that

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

// The widget's scrolling layer covers the whole terminal, its scroll bar included: an engine that
// paints the bar over the text (Firefox does) would hide the last column. The bar gets a strip of
// its own beside the screen, as wide as this engine draws it.
function makeRoomForScrollBar() {
  const viewport = term.element.querySelector(".xterm-viewport");
  const bar = viewport.offsetWidth - viewport.clientWidth;
  term.element.style.paddingRight = `${bar}px`;
  return bar;
}

function fitTerminal() {
  const box = document.getElementById("terminal");
  const style = getComputedStyle(box);
  const bar = makeRoomForScrollBar();
  const room = box.parentElement.clientWidth - parseFloat(style.paddingLeft) -
    parseFloat(style.paddingRight) - bar;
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
    fontSize: FONT_SIZE, convertEol: true });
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

// The program's bytes, as they are.
function show(bytes) {
  if (bytes.length === 0) return;
  for (const b of bytes) advance(b);
  const copy = new Uint8Array(bytes); // the program's memory moves on
  if (term !== null) term.write(copy);
  else early.push(copy);
}

function clearTerminal() {
  if (term !== null) term.reset();
  column = 0;
}

// Resolves once the terminal has shown everything written to it.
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
