#!/usr/bin/env python3
"""Writes the README's notes on the error reports as a script for the page, so that a report in
the browser comes with the note it names, in the README's own words.

usage: readme_notes.py README.md OUTPUT.js

The notes are the items "- **Note n.m, error e.** text" of the section "Diagnostics: the notes";
an item's text runs on over its indented lines, and the remarks in HTML comments (the Windows
wording) are left out. OUTPUT.js defines surveyNotes: {"n.m": {"title": ..., "text": ...}}, the
text still marked up as the README has it (`code`)."""
import json
import re
import sys

ITEM = re.compile(r"^- \*\*(Note (\d+\.\d+), error \d+\.)\*\* ?(.*)$")


def notes_of(readme):
    section = readme.split("\n## Diagnostics: the notes\n", 1)
    if len(section) != 2:
        raise SystemExit("readme_notes.py: the README has no section on the notes")
    body = re.sub(r"<!--.*?-->", "", section[1].split("\n## ", 1)[0], flags=re.S)
    notes = {}
    current = None
    for line in body.split("\n"):
        item = ITEM.match(line)
        if item:
            current = {"title": item[1], "text": item[3].strip()}
            notes[item[2]] = current
        elif current is not None and line.startswith("  ") and line.strip():
            current["text"] += " " + line.strip()
        else:
            current = None
    if not notes:
        raise SystemExit("readme_notes.py: no notes found in the README")
    return notes


def main():
    readme, output = sys.argv[1:3]
    with open(readme, encoding="utf-8") as f:
        notes = notes_of(f.read())
    with open(output, "w", encoding="utf-8") as f:
        f.write("// The README's notes on the error reports, made from it by tools/readme_notes.py.\n")
        f.write("var surveyNotes = " + json.dumps(notes, indent=1, ensure_ascii=False) + ";\n")


main()
