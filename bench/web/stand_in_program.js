// stand_in_program.js — in place of the program's two scripts, for the bench's copy of the page:
// a "program" that costs nothing, writes the first prompt and waits. The page around it, the
// terminal and the page's own script are the real ones, so this shows what the page costs
// before the program adds anything.
"use strict";
var surveyProgramCode = "AGFzbQEAAAA="; // an empty module: the page compiles it as it would the program
function createSurvey(module) {
  module.surveyPage.write(1, new TextEncoder().encode(
    "\nDoes this root have roots on both sides of it? (y/n) "));
  module.surveyPage.readLine(80);
}
