// line_editor.js — the terminal's line editor, the line discipline of a terminal in its usual
// mode: what is typed is echoed and edited until Enter; whole lines wait in a queue until the
// program asks for one. Erase (Backspace), kill (Ctrl-U), word erase (Ctrl-W), reprint (Ctrl-R),
// literal next (Ctrl-V) and end of input (Ctrl-D) are the discipline's; Ctrl-C, Ctrl-\ and Ctrl-Z
// (a terminal's signals) and Ctrl-S, Ctrl-Q (its flow control) never reach a line, and do nothing
// here. Any other character, a control one too, goes into the line as a terminal passes it on
// (Tab, the bytes of an arrow key): a control character is echoed as a visible mark, C0 ones as
// the discipline echoes them (^A, ^[), C1 ones as <9B>, so none is carried out by the widget.
"use strict";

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

const editor = {
  listening: false,
  line: [], // the line being typed: each character with the columns its echo took
  ready: [], // finished lines as a terminal gives them (ended by LF); an empty one ends the input
  lastReadFrom: 0, // where in observed.input the program's last read began
  afterCR: false,
  literalNext: false,
  waiter: null,

  start() {
    this.listening = true;
    this.line = [];
    this.ready = [];
    this.lastReadFrom = 0;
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
    echo(markOf(CTRL_R) + "\n");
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
    if (lineEnd !== "") echo("\n");
    this.ready.push(encoder.encode(text));
  },

  endInput() {
    this.ready.push(new Uint8Array(0));
  },

  // The answers, as a file would hold them: every byte the program read, without what its
  // closing pause read (every run at the terminal that ends by itself pauses, and the pause is one
  // read of its own). The read is the boundary, not a line end: a line that Ctrl-D ended has
  // none, and the pause's line end must not be taken for its.
  answers() {
    return decoder.decode(new Uint8Array(observed.input.slice(0, this.lastReadFrom)));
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
    this.lastReadFrom = observed.input.length;
    for (const b of part) observed.input.push(b);
    if (part.length === 0 || part[part.length - 1] !== 0x0a) return resolve(part);
    const ended = new Uint8Array(part.length + 1);
    ended.set(part.subarray(0, part.length - 1));
    ended.set([0x0d, 0x0a], part.length - 1);
    resolve(ended);
  },
};
