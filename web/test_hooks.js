// test_hooks.js — what the tests and the benchmark read: the program's own bytes and the run's
// outcome as the page saw them, the terminal's text, and whether the program waits for a line.
"use strict";

const observed = {
  output: [], // every byte the program wrote to its standard streams, in order
  input: [], // every byte the terminal's lines gave the program, in order
  exitStatus: null,
  startFailure: null, // why the program could not start, when it could not
  runs: 0,
  firstPromptAt: null, // when the terminal first showed the program waiting (ms since navigation)
  firstWaitAt: null, // when the program first waited for a line, terminal or not
  terminalOpenAt: null, // when the terminal widget was ready for the program's bytes
  mapBytes: null,
  uncaught: [], // errors that nothing in the page caught, as the page saw them
  coords: null,
};

window.surveyPage = {
  observed,
  screenText,
  settled,
  waiting: () => term !== null && editor.waiter !== null,
  columns: () => term.cols,
};
