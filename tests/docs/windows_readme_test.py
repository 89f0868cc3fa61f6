#!/usr/bin/env python3
"""windows_readme_test.py — the Windows zip's README.txt, made from README.md, is a plain text a
Windows student can open and follow, and tells the same roots and notes as README.md.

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


with tempfile.TemporaryDirectory() as scratch:
    made = os.path.join(scratch, "README.txt")
    subprocess.run([sys.executable, os.path.join(source_dir, "tools", "make_windows_readme.py"),
                    os.path.join(source_dir, "README.md"), "1.0.0", made], check=True)
    raw = open(made, "rb").read()
readme = open(os.path.join(source_dir, "README.md"), encoding="utf-8").read()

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

# The same roots: every row of README.md's tables, cell for cell.
def markdown_rows(header_start):
    lines = readme.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(header_start))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip().strip("`") for c in line.strip().strip("|").split("|")])
    return rows


for header in ["| root     | more digits", "| root    | answer", "| written"]:
    for row in markdown_rows(header):
        if not re.search(r"^\s+" + r"\s+".join(re.escape(c) for c in row) + r"\s*$", text,
                         re.MULTILINE):
            fail(f"README.txt lacks the table row {row}")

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
for before, after in re.findall(r"(\S+) \u00d7 (\S+)", readme):
    if f"{before} times {after}" not in flowing:
        fail(f"README.txt does not write {before} times {after} for {before} \u00d7 {after}")

# The decimal comma, where a student looks: what to type, and the notes on separators.
comma_warning = "3,14 is two numbers, 3 and 14: type a point"
sections = {
    "What to type": flowing.split("What to type ------------")[1].split(" root answer ")[0],
    "note 3.4": flowing.split("- Note 3.4, error 113.")[1].split("- Note 3.5")[0],
    "note 3.5": flowing.split("- Note 3.5, error 112.")[1].split("- Note 3.6")[0],
}
for where, words in sections.items():
    if comma_warning not in words:
        fail(f"README.txt, {where}: no warning {comma_warning!r}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print(f"README.txt: {len(text.splitlines())} lines, {len(text_notes)} notes, the tables of README.md")
