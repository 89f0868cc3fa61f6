#!/usr/bin/env python3
"""closing_lines_test.py — what make run's script (tools/run-survey.sh) says and draws after a run
at a terminal, over a build folder of the test's own.

    closing_lines_test.py SURVEY KEEP_ANSWERS SURVEY_MAP BUILD_DIR

Each case runs the script at a pseudo-terminal of its own (driven by pexpect) with a private
TMPDIR, either typing the answers after their prompts or naming an answers file. Checked:
- a run that wrote records, to the end or ended early by a typo, leaves BUILD/map.svg, the same
  picture survey-map draws from the run's coordinate file, and names it on a line "Map:";
  a run without records (a typo at the first location, Ctrl-C) names no map and draws none;
- survey-map's own words are shown only when it fails (a stand-in that says what it wrote, as a
  newer survey-map does, is quiet; a map that cannot be written shows survey-map's error);
- an answer with a comma between digits ("3,141301", read as 3 and 141301) is pointed out as a
  possible decimal comma with the location it was typed for, from a typed run and from a file;
  a comma in a list ("1.5,2") or in answers the run never reached is not;
- every closing line is at most 80 columns as a student sees it (the folder build/, the
  coordinate file in /tmp).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

import pexpect

survey, keep_answers, survey_map, build_dir = (os.path.abspath(a) for a in sys.argv[1:5])
run_survey = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/run-survey.sh")
failures = []
HANG_GUARD = 120
PROMPT = re.compile(rb"\(y/n\) |next to it: |on the right: |Press Enter to Continue\.")


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def keys_signal():
    """Ctrl-C and Ctrl-\\ signal the session as at a student's terminal, also when this test runs
    in the background of a shell, which starts it with both signals ignored."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def environment(scratch):
    return {"PATH": "/usr/bin:/bin", "TMPDIR": scratch, "TERM": "dumb", "LC_ALL": "C"}


def read_file(path):
    return open(path, "rb").read() if os.path.exists(path) else None


def private_build(folder, map_tool=survey_map):
    for name, target in (("survey", survey), ("keep_answers", keep_answers),
                         ("survey-map", map_tool),
                         ("coord.err", os.path.join(build_dir, "coord.err"))):
        os.symlink(target, os.path.join(folder, name))
    return folder


def session(build, scratch, typed=None, answers_file=None):
    """The script at a terminal: typed lines each after its prompt, or an answers file.

    Returns what the terminal shows after the program's last prompt (the closing lines)."""
    arguments = [run_survey, build] + ([answers_file] if answers_file else [])
    child = pexpect.spawn("/bin/sh", arguments, cwd=scratch, env=environment(scratch),
                          timeout=HANG_GUARD, preexec_fn=keys_signal)
    screen = b""
    for line in typed or []:
        child.expect(PROMPT)
        screen += child.before + child.after
        child.send(line)
    child.expect(pexpect.EOF)
    child.close()
    screen = (screen + child.before).replace(b"\r\n", b"\n")
    end = screen.rfind(b"Press Enter to Continue.")
    return screen[end + len(b"Press Enter to Continue."):].lstrip(b"\n").decode()


def drawn(scratch):
    """survey-map's picture of the run's coordinate file, drawn by the test itself."""
    done = subprocess.run([survey_map, os.path.join(scratch, "coords.dat"), "-o", "-"],
                          capture_output=True, env=environment(scratch), timeout=HANG_GUARD)
    return done.stdout if done.returncode == 0 else None


def check_width(what, closing, build, scratch):
    seen = closing.replace(f" BUILD={build}", "").replace(build, "build").replace(scratch, "/tmp")
    for line in seen.splitlines():
        if len(line) > 80:
            fail(f"{what}: a closing line is {len(line)} columns long: {line!r}")


# The README's session, location by location: the y/n answer and the numbers.
SESSION = [("n\n", "-3.000000 -1.613647\n"), ("y\n", "-1.613647 -3.000000 -1.613153\n"),
           ("y\n", "-1.613153 -1.613647 -1.268636\n"), ("y\n", "-1.268636 -1.613153 1.268636\n"),
           ("y\n", "1.268636 -1.268636 3.141301\n"), ("y\n", "3.141301 1.268636 3.141792\n"),
           ("y\n", "3.141792 3.141301 54.365636\n")]


def lines_of(session_locations, replace=None):
    """The answer lines, with the numbers of location N replaced: replace=(N, text)."""
    lines = []
    for location, (answer, numbers) in enumerate(session_locations, 1):
        if replace and replace[0] == location:
            numbers = replace[1]
        lines += [answer, numbers]
    return lines


WARNING_6 = ("Location 6: 3,141301 may be a decimal comma. The program read it as\n"
             "  two numbers, 3 and 141301: type a decimal point instead, 3.141301\n")
WARNING_2 = ("Location 2: 1,613647 may be a decimal comma. The program read it as\n"
             "  two numbers, 1 and 613647: type a decimal point instead, 1.613647\n")
# (what, answer lines, typed or from a file, records expected, warning expected)
CASES = [
    ("a whole session", lines_of(SESSION), "typed", 35, ""),
    ("a decimal comma at location 6, typed",
     lines_of(SESSION, (6, "3,141301 1.268636 3.141792\n")), "typed", None, WARNING_6),
    ("a decimal comma at location 6, from a file",
     lines_of(SESSION, (6, "3,141301 1.268636 3.141792\n")), "file", None, WARNING_6),
    ("a decimal comma at location 2 in the middle of a line, from a file",
     lines_of(SESSION, (2, "-1.613647 -3.000000 -1,613647\n")), "file", None, WARNING_2),
    ("a list with a comma after a point", lines_of(SESSION, (3, "-1.613153,-1.613647 -1.2686\n")),
     "file", 35, ""),
    ("a typo at location 3, a comma at location 4 never read",
     lines_of(SESSION, (3, "-1.613153 -1.613647 -1.26863a\n"))[:6] + ["y\n", "3,5 1 2\n"],
     "file", 10, ""),
    ("a typo at the first location", ["n\n", "-3.00000x -1.613647\n"], "typed", 0, ""),
]

for what, lines, how, records, warning in CASES:
    with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as scratch:
        private_build(build)
        if how == "typed":
            closing = session(build, scratch, typed=[line.encode() for line in lines] + [b"\n"])
            answers = os.path.join(build, "answers.txt")
        else:
            answers = os.path.join(scratch, "answers given.txt")
            with open(answers, "w") as f:
                f.write("".join(lines))
            closing = session(build, scratch, answers_file=answers)
        coordinates = read_file(os.path.join(scratch, "coords.dat")) or b""
        written = coordinates.count(b"\r\n")
        if records is not None and written != records:
            fail(f"{what}: {written} records, not {records}")
        map_path = os.path.join(build, "map.svg")
        expected = (f"Answers:     {answers}\nCoordinates: {scratch}/coords.dat\n" +
                    (f"Map:         {map_path}\n" if coordinates else "") +
                    "Run again from the corrected answers with\n"
                    f"  make run BUILD={build} ANSWERS={answers}\n" + warning)
        if closing != expected:
            fail(f"{what}: the closing lines are\n{closing}\nnot\n{expected}")
        if coordinates and read_file(map_path) != drawn(scratch):
            fail(f"{what}: {map_path} is not the map of the run's coordinate file")
        if not coordinates and os.path.exists(map_path):
            fail(f"{what}: a run without records drew a map")
        check_width(what, closing, build, scratch)

# Ctrl-C: the coordinate file is left empty, and there is nothing to draw.
with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as scratch:
    private_build(build)
    closing = session(build, scratch, typed=[b"n\n", b"1.5\x03"])
    if "Map:" in closing or os.path.exists(os.path.join(build, "map.svg")):
        fail(f"Ctrl-C: a map is named or drawn: {closing!r}")


# survey-map as it says what it wrote, or failing to write the map.
def talkative_map(folder):
    path = os.path.join(folder, "talkative-map")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\necho "survey-map: wrote the map" >&2\nexec {survey_map} "$@"\n')
    os.chmod(path, 0o755)
    return path


with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as scratch, \
        tempfile.TemporaryDirectory() as tools:
    private_build(build, talkative_map(tools))
    closing = session(build, scratch, typed=[line.encode() for line in lines_of(SESSION)] + [b"\n"])
    if "wrote the map" in closing or "Map:" not in closing:
        fail(f"a survey-map that says what it wrote: the closing lines are {closing!r}")

with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as scratch:
    private_build(build)
    os.mkdir(os.path.join(build, "map.svg"))
    closing = session(build, scratch, typed=[line.encode() for line in lines_of(SESSION)] + [b"\n"])
    if "survey-map: cannot write" not in closing or "Map:" in closing:
        fail(f"a map that cannot be written: the closing lines are {closing!r}")

# The location a comma is blamed on is the one whose read took its line, as the program reads:
# values over several lines, blank lines passed over, the rest of a line left unread, a repeat
# count, a slash, an empty y/n answer that keeps the one before, a quoted answer. Each text ends
# with a location whose first number is "D,5": the program's record of that location has x = D.
decimal_commas = os.path.join(os.path.dirname(run_survey), "decimal_commas.awk")
SPLITS = [
    ("three numbers on three lines", "y\n1\n2\n3\nn\n3,5 1\n", 2),
    ("blank lines before the numbers", "n\n\n\n1 2\ny\n2,5 1 2\n", 2),
    ("a repeat count", "y\n3*1.5\nn\n4,5 2\n", 2),
    ("an empty repetition", "y\n2*\n3\nn\n4,5 1\n", 2),
    ("a slash ending the read", "y\n1 /\nn\n2,5 1\n", 2),
    ("an empty y/n answer keeping n", "n\n1 2\n,\n1 2\ny\n1 2 3\nn\n7,5 1\n", 4),
    ("values after the y/n answer left unread", "n 1 2\n1 2\ny\n6,5 2 3\n", 2),
    ("a quoted answer", "'n'\n1 2\ny\n2,5 1 2\n", 2),
]
for what, text, location in SPLITS:
    done = subprocess.run(["awk", "-f", decimal_commas], input=text.encode(), capture_output=True,
                          timeout=HANG_GUARD)
    named = re.match(rb"Location (\d+): ", done.stdout)
    if done.returncode != 0 or not named or int(named.group(1)) != location:
        fail(f"{what}: the comma is named as {done.stdout[:80]!r}, not at location {location}")
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([survey], input=text.encode(), capture_output=True, cwd=scratch,
                       env=environment(scratch), timeout=HANG_GUARD)
        records = (read_file(os.path.join(scratch, "coords.dat")) or b"").split(b"\r\n")
    x = records[5 * (location - 1) + 1].split() if len(records) > 5 * (location - 1) + 1 else []
    digit = text.rsplit(",", 1)[0][-1]
    if x[1:2] != [f"{digit}.00000000000000".encode()]:
        fail(f"{what}: the program's location {location} has {x!r}, not x = {digit}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("make run draws the run's map, names it, and points out a possible decimal comma in short "
      "lines")
