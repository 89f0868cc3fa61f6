#!/usr/bin/env python3
"""Writes the README's notes on the error reports as a script for the page, so that a report in
the browser comes with the note it names, in the README's own words.

usage: readme_notes.py README.md OUTPUT.js

The notes are the items "- **Note n.m, error e.** text" of the section "Diagnostics: the notes",
read with markdown-it; the remarks in HTML comments (the Windows wording) are blocks of their own
and are left out. OUTPUT.js defines surveyNotes: {"n.m": {"title": ..., "text": ...}}, the
text still marked up as the README has it (`code`)."""
import json
import re
import sys

from markdown_it import MarkdownIt

MARKDOWN = MarkdownIt("commonmark")
TITLE = re.compile(r"\*\*(Note (\d+\.\d+), error \d+\.)\*\* ?(.*)$", re.S)


def notes_of(readme):
    tokens = MARKDOWN.parse(readme)
    starts = [i for i, t in enumerate(tokens)
              if t.type == "inline" and t.content == "Diagnostics: the notes" and
              tokens[i - 1].type == "heading_open"]
    if not starts:
        raise SystemExit("readme_notes.py: the README has no section on the notes")
    notes = {}
    for token in tokens[starts[0] + 2:]:
        if token.type == "heading_open" and token.tag in ("h1", "h2"):
            break
        item = TITLE.match(token.content) if token.type == "inline" and token.level == 3 else None
        if item:
            notes[item[2]] = {"title": item[1], "text": " ".join(item[3].split())}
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
