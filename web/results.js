// results.js — what the page shows after a run: how it ended, the coordinate file and its map
// with their downloads, the answers typed (to edit and run again), advice on what a run that a
// bad or missing answer ended still lacks, and the README's note that a report names.
"use strict";

const statusLine = document.getElementById("status");
const after = document.getElementById("after");
const answersBox = document.getElementById("answers");
const answersLink = document.getElementById("answers-link");
const zoomButton = document.getElementById("map-zoom");
const nameField = document.getElementById("student-name");

// The student's name as it goes into a download's name: letters, digits, - and _ only (anything
// else, a path's separators too, becomes one -), not too long; with a - before it, or nothing.
function nameInFileNames() {
  const part = nameField.value.normalize("NFC").replace(/[^\p{L}\p{N}_-]+/gu, "-")
    .replace(/^-+/, "").slice(0, 40).replace(/-+$/, "");
  return part === "" ? "" : "-" + part;
}

// A file's name for its download: the name given, then the student's, then the extension.
function downloadName(name) {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? name + nameInFileNames() : name.slice(0, dot) + nameInFileNames() + name.slice(dot);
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

// The location each line of the answers belongs to, as the program takes them: at each location a
// line answers the question (its first letter n or N: one bracket end, so two numbers follow;
// anything else: three), then lines give numbers, blanks or commas between them, until there are
// enough (a slash ends them early). 0 for a line past the last location.
function locationsOfLines(lines) {
  let location = 1;
  let needed = 0; // numbers still to come; 0 while the question waits for its answer
  return lines.map((line) => {
    if (location > LOCATIONS) return 0;
    const at = location;
    if (needed === 0) {
      needed = /^\s*[nN]/.test(line) ? 2 : 3;
      return at;
    }
    const numbers = line.split("/")[0].trim();
    needed -= numbers === "" ? 0 : numbers.split(/\s*,\s*|\s+/).length;
    if (needed <= 0 || line.includes("/")) {
      needed = 0;
      location += 1;
    }
    return at;
  });
}

// A comma between digits is most likely a decimal comma, which the program reads as two numbers
// (a comma separates numbers as a blank does): the first such line, with its location, in words.
function decimalCommaWarning(answers) {
  const lines = answers.split("\n");
  const locations = locationsOfLines(lines);
  const at = lines.findIndex((line) => /\d,\d/.test(line));
  if (at < 0) return "";
  const [written, whole, fraction] = /(\d+),(\d+)/.exec(lines[at]);
  const where = locations[at] === 0 ? "after the last location" : `location ${locations[at]}`;
  return `A decimal comma? Line ${at + 1} of your answers (${where}) holds "${written}", which ` +
    `the program reads as two numbers, ${whole} and ${fraction}: a comma separates numbers, as ` +
    `a blank does. If you meant ${whole}.${fraction}, write it with a point and run again.`;
}

// A script of the page's folder, loaded when it is first needed (so that it does not delay the
// start).
function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error("cannot load " + src));
    document.body.append(script);
  });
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

let mapModule = null;
function drawMap(bytes, name) {
  if (mapModule === null) {
    mapModule = loadScript("survey_map_page.js").then(() =>
      createSurveyMap({ print: () => {}, printErr: () => {} })
    );
  }
  return mapModule.then((map) => {
    const copy = (data) => {
      const at = map._malloc(Math.max(data.length, 1));
      map.HEAPU8.set(data, at);
      return at;
    };
    const nameBytes = encoder.encode(name);
    const at = copy(bytes);
    const nameAt = copy(nameBytes);
    const drawn = map._draw_coordinate_file(at, bytes.length, nameAt, nameBytes.length);
    map._free(at);
    map._free(nameAt);
    const start = map._picture_bytes();
    return { drawn, picture: map.HEAPU8.slice(start, start + map._picture_length()) };
  });
}

// A download holds its bytes for as long as its address lives: each is given back when the link
// gets new bytes or, for a run's files, when the next run's results replace the links.
function downloadUrl(link, bytes) {
  if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
}

let runLinks = [];
function downloadLink(id, name, bytes) {
  const link = document.createElement("a");
  link.id = id;
  link.download = name;
  link.textContent = name;
  downloadUrl(link, bytes);
  runLinks.push(link);
  return link;
}

function releaseRunLinks() {
  for (const link of runLinks) URL.revokeObjectURL(link.href);
  runLinks = [];
}

// The hand-in: the coordinate file, its map and the answers as the box holds them at the click,
// in one zip made then (fflate.js, loaded with the first results).
let handIn = null; // the coordinate file's name and bytes, and the map's, of the run shown
let zipper = null;
function handInLink() {
  const link = document.createElement("a");
  link.id = "handin-link";
  link.download = downloadName("survey.zip");
  link.textContent = link.download;
  link.href = "#";
  link.addEventListener("click", () => {
    downloadUrl(link, fflate.zipSync({ [handIn.coordsName]: handIn.coords,
      [handIn.mapName]: handIn.map, "answers.txt": encoder.encode(answersBox.value) }));
  });
  runLinks.push(link);
  return link;
}

// The coordinate file the run left (coords: its name as the program gave it, and its bytes, or
// null when there is none), its map with the student's name on it, and all to download.
let coordsShown = null;
async function showCoordinateFile(coords) {
  coordsShown = coords;
  handIn = null;
  const fileLine = document.getElementById("file-line");
  const mapBox = document.getElementById("map");
  releaseRunLinks();
  fileLine.textContent = "";
  mapBox.textContent = "";
  zoomButton.hidden = true;
  observed.coords = coords?.bytes ?? null;
  observed.mapBytes = null;
  if (coords === null) {
    fileLine.textContent = "The run wrote no coordinate file.";
    return;
  }
  const fileName = coords.name.slice(coords.name.lastIndexOf("\\") + 1);
  fileLine.append(`The coordinate file ${coords.name} (${coords.bytes.length} bytes): `,
    downloadLink("coords-link", downloadName(fileName), coords.bytes));
  const { drawn, picture } = await drawMap(coords.bytes, nameField.value.trim());
  if (!drawn) {
    mapBox.textContent = "No map: " + decoder.decode(picture);
    return;
  }
  observed.mapBytes = picture;
  handIn = { coordsName: fileName, coords: coords.bytes, mapName: "map.svg", map: picture };
  fileLine.append(", its map: ", downloadLink("map-link", downloadName("map.svg"), picture),
    "; to hand in, both with your answers: ", handInLink());
  mapBox.innerHTML = decoder.decode(picture);
  mapBox.classList.remove("zoomed");
  zoomButton.hidden = false;
}

async function showResults(code, coords, typed) {
  if (zipper === null) zipper = loadScript("fflate.js");
  await zipper;
  await showCoordinateFile(coords);
  if (typed !== null) answersBox.value = typed;
  statusLine.textContent = statusInWords(code);
  const written = decoder.decode(new Uint8Array(observed.output));
  document.getElementById("retry").textContent = retryAdvice(code, written);
  document.getElementById("comma").textContent = decimalCommaWarning(answersBox.value);
  await showNote(written);
  after.hidden = false;
}

function hideResults() {
  after.hidden = true;
  document.getElementById("note").hidden = true;
  statusLine.textContent = "";
}

// The map fits the width; zoomed, it has its own size and scrolls in its box.
zoomButton.addEventListener("click", () => {
  const zoomed = document.getElementById("map").classList.toggle("zoomed");
  zoomButton.textContent = zoomed ? "Fit the map to the page" : "Zoom the map";
  zoomButton.setAttribute("aria-pressed", String(zoomed));
});

// The box's text becomes a file only when it is asked for: encoding a large box at every key
// would make typing in it slow. The click's own default action then downloads the new address.
answersLink.addEventListener("click", () => {
  answersLink.download = downloadName("answers.txt");
  downloadUrl(answersLink, encoder.encode(answersBox.value));
});

// A name given or changed after the run goes on the map and the downloads shown.
nameField.addEventListener("change", () => {
  if (!after.hidden) showCoordinateFile(coordsShown);
});
