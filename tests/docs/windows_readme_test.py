#!/usr/bin/env python3
"""windows_readme_test.py — each Windows zip's README.txt, made from README.md and the student
handout, is a plain text a Windows student can open and follow: it names its own zip's folder,
points to sections it has, says how to save an answers file, and tells the same function as the
handout and the same notes as README.md.

    windows_readme_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

source_dir = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


readme = open(os.path.join(source_dir, "README.md"), encoding="utf-8").read()
handout_path = os.path.join(source_dir, "docs", "handout.md")
handout = open(handout_path, encoding="utf-8").read()
FLAVOURS = ("win64", "win32")


def made(flavour):
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "README.txt")
        subprocess.run([sys.executable, os.path.join(source_dir, "tools", "make_windows_readme.py"),
                        os.path.join(source_dir, "README.md"), handout_path, "1.0.0", flavour, path],
                       check=True)
        return open(path, "rb").read()


texts = {flavour: made(flavour) for flavour in FLAVOURS}

# Each zip's README.txt names its own folder, where it says what the zip holds, where the Command
# Prompt goes and what to add to PATH; never the other zip's folder.
for flavour, other in zip(FLAVOURS, reversed(FLAVOURS)):
    own = " ".join(texts[flavour].decode("ascii", "replace").split())
    folder = f"survey-1.0.0-{flavour}"
    for where, words in [("step 1", f"holds one folder, {folder},"),
                         ("step 2", f"cd C:\\survey\\{folder}"),
                         ("PATH", f"PATH=C:\\survey\\{folder};%PATH%")]:
        if words not in own:
            fail(f"the {flavour} README.txt, {where}: does not say {words!r}")
    if f"survey-1.0.0-{other}" in own or f"-{other}" in own.replace(f"-{other}.zip", ""):
        fail(f"the {flavour} README.txt names the {other} folder")
raw = texts["win64"]

# Notepad of every Windows version: ASCII, every line ended by CR LF.
if not raw.isascii():
    fail("README.txt is not plain ASCII")
if raw.count(b"\n") != raw.count(b"\r\n") or not raw.endswith(b"\r\n"):
    fail("README.txt has a line end that is not CR LF")
text = raw.decode("ascii").replace("\r\n", "\n")
flowing = " ".join(text.split())

# Windows first: the steps in order, and nothing that only works on Linux.
steps = ["Extract All", "cmd", "mkdir c:\\temp", "Run survey.exe", "survey.exe < answers.txt",
         "c:\\temp\\coords.dat", "survey-map.exe c:\\temp\\coords.dat"]
at = 0
for step in steps:
    at = text.replace("\n", " ").find(step, at)
    if at < 0:
        fail(f"the Windows steps {steps} are missing {step!r} or have it out of order")
        break
for linux in ["TMPDIR", "/tmp", "/dev/", "Linux", "make run", "apt-get", "build/", "Ctrl-D", "man -l"]:
    if linux in text:
        fail(f"README.txt sends a Windows student to {linux!r}")
# No Markdown left, so no link that leads nowhere and no picture that is not there.
for mark in ["](", "<!--", "```", "**", "docs/"]:
    if mark in text:
        fail(f"README.txt still holds Markdown: {mark!r}")

# The same function as the handout, line for line (the check that no root is given away is the
# student documents test's).
formula = re.search(r"```\n(f\(x\) = .*?)```", handout, re.S).group(1).splitlines()
if not re.search(r"\n".join(r"\s+" + re.escape(line.strip()) for line in formula), text):
    fail(f"README.txt does not give the handout's function {formula}")

# Every section a step points to ("under "X"") is a section of README.txt, and the step that sends
# a student to what to type finds the form of the answers there.
headings = re.findall(r"^(.+)\n-+\n", text, re.MULTILINE)
sections = dict(zip(headings, re.split(r"^.+\n-+\n", text, flags=re.MULTILINE)[1:]))
step_4 = flowing.split("4. Run")[1].split("5. Keep")[0]
pointers = re.findall(r'under "([^"]+)"', step_4)
if not pointers:
    fail(f"step 4 no longer says where what to type is: {step_4!r}")
for pointer in pointers:
    if pointer not in sections:
        fail(f"step 4 points to \"{pointer}\", which README.txt has no section of")
    elif "Answer n for" not in " ".join(sections[pointer].split()):
        fail(f"step 4 points to \"{pointer}\", where the form of the answers is not")

# An answers file for survey.exe < answers.txt: Notepad's encodings, the byte-order mark named.
step_5 = flowing.split("5. Keep")[1].split("6. The coordinate file")[0]
for words in ('"ANSI" or "UTF-8", not "UTF-8 with BOM"', "survey.exe < answers.txt"):
    if words not in step_5:
        fail(f"step 5 does not say {words!r}")

# The same notes: every note of README.md with the same number and error, in the same order; a
# note's Windows wording when README.md gives one, otherwise its own words.
readme_notes = re.findall(r"^- \*\*Note (\d\.\d), error (\d+)\.\*\*", readme, re.MULTILINE)
text_notes = re.findall(r"^- Note (\d\.\d), error (\d+)\.", text, re.MULTILINE)
if not readme_notes or readme_notes != text_notes:
    fail(f"the notes differ: README.md {readme_notes}, README.txt {text_notes}")
if "- Note 1.1, error 137." not in text or "mkdir c:\\temp, or" not in text.replace("\n  ", " "):
    fail("note 1.1 does not tell a Windows student to mkdir c:\\temp")
note_1_1 = flowing.split("- Note 1.1, error 137.")[-1].split("- Note 1.2")[0]
for cause in ("c:\\temp", "a folder named coords.dat", "another program holds it",
              "without a standard input"):
    if cause not in note_1_1:
        fail(f"note 1.1 of README.txt does not name {cause!r} for Windows")
# A folder in the file's place is refused at the open (137), not when the file is positioned (122).
note_2_1 = flowing.split("- Note 2.1, error 122.")[-1].split("- Note 2.2")[0]
if "folder named coords.dat" in note_2_1 and "error 137" not in note_2_1:
    fail(f"note 2.1 of README.txt gives a folder named coords.dat error 122: {note_2_1}")
# A holder that shares delete: the run's delete waits for it, and the old file goes when it closes.
note_1_2 = flowing.split("- Note 1.2, error 160.")[-1].split("- Note 1.3")[0]
if "disappears once that program closes it" not in note_1_2:
    fail(f"note 1.2 of README.txt does not say the file can go when its holder closes: {note_1_2}")

# A times sign reads "times", never a plain x beside the variable x.
taken = handout + "".join(re.findall(r"^## (?:Windows|Diagnostics: the notes|Exit status)\n.*?(?=^## |\Z)",
                                     readme, re.MULTILINE | re.DOTALL))
for before, after in re.findall(r"(\S+) \u00d7 (\S+)", taken):
    if f"{before} times {after}" not in flowing:
        fail(f"README.txt does not write {before} times {after} for {before} \u00d7 {after}")

# The decimal comma, where a student looks: what to type, and the notes on separators.
comma_warning = "3,14 is two numbers, 3 and 14: type a point"
sections = {
    "What to type": flowing.split("What to type ------------")[1].split(" Slips that cost time ")[0],
    "note 3.4": flowing.split("- Note 3.4, error 113.")[1].split("- Note 3.5")[0],
    "note 3.5": flowing.split("- Note 3.5, error 112.")[1].split("- Note 3.6")[0],
}
for where, words in sections.items():
    if comma_warning not in words:
        fail(f"README.txt, {where}: no warning {comma_warning!r}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print(f"README.txt: {len(text.splitlines())} lines, {len(text_notes)} notes, the handout's function")
