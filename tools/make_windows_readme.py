#!/usr/bin/env python3
"""make_windows_readme.py — README.txt of the Windows zip, made from README.md.

    make_windows_readme.py README.md VERSION README.txt

The Windows text takes its sections from README.md, so the two tell the same facts: the Windows
steps ("Windows"), the function, its roots and what to type, the notes and the exit status. A
paragraph after `<!-- not in README.txt -->` is left out, and so are the blocks from
`<!-- not in README.txt from here -->` to `<!-- not in README.txt up to here -->`; a note followed
by `<!-- Windows: ... -->` takes that wording instead of its own (the same note and error number,
advice for Windows). The result is plain ASCII with CR LF line ends, plain text that Notepad shows
as it is: no Markdown marks, links or pictures. It must not send a Windows student to Linux things
(TMPDIR, /tmp, /dev, make, Linux itself): the script fails if it does, naming the line.
"""
import re
import sys
import textwrap

WIDTH = 78

# The sections taken, in order, with the heading they get in README.txt.
SECTIONS = [
    ("Windows", "Getting started"),
    ("The function and its roots", "The function and its roots"),
    ("What to type", "What to type"),
    ("The bracket, x, y and the directions", "The bracket, x, y and the directions"),
    ("Diagnostics: the notes", "Error reports and their notes"),
    ("Exit status", "Exit status"),
]

# Words a Windows student has no use for; finding one in the output is an error of the source.
LINUX_ONLY = re.compile(r"TMPDIR|/tmp\b|/dev/|\bLinux\b|\bmake (run|test|build|windows|package)\b|"
                        r"build/|apt-get|Ctrl-D|man -l|^\s*\$ ")

# A times sign becomes the word: a plain x would read as the variable x.
ASCII_FOR = {
    "\u2212": "-", "\u2013": "-", "\u2014": "-", "\u2026": "...", "\u00b7": "*", "\u00d7": "times",
    "\u2248": "about", "\u00b1": "+/-", "\u221a": "sqrt", "\u2018": "'", "\u2019": "'",
    "\u201c": '"', "\u201d": '"', "\u00b2": "^2", "\u00b3": "^3", "\u2074": "^4", "\u2075": "^5",
    "\u2076": "^6",
}


def plain(text):
    """Inline Markdown to plain text."""
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.replace("**", "").replace("`", "")
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*?)\*(?![\w*])", r"\1", text)
    return "".join(ASCII_FOR.get(ch, ch) for ch in text)


def blocks(lines):
    """Headings, fences, tables, list items, comments and paragraphs of a Markdown text."""
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("#"):
            level = len(line) - len(line.lstrip("#"))
            yield ("heading", level, line[level:].strip())
            i += 1
        elif line.startswith("```"):
            j = i + 1
            while not lines[j].startswith("```"):
                j += 1
            yield ("fence", lines[i + 1:j])
            i = j + 1
        elif line.startswith("<!--") and line.rstrip().endswith("-->"):
            yield ("comment", line.strip()[4:-3].strip())
            i += 1
        elif line.startswith("|"):
            j = i
            while j < len(lines) and lines[j].startswith("|"):
                j += 1
            yield ("table", lines[i:j])
            i = j
        elif line.startswith("- "):
            j = i + 1
            while j < len(lines) and lines[j].startswith("  ") and lines[j].strip():
                j += 1
            yield ("item", " ".join(part.strip() for part in lines[i:j])[2:])
            i = j
        else:
            j = i + 1
            while (j < len(lines) and lines[j].strip() and
                   not lines[j].startswith(("```", "|", "#", "- ", "<!--"))):
                j += 1
            yield ("paragraph", " ".join(part.strip() for part in lines[i:j]))
            i = j


def windows_wording(item):
    """A note with its Windows wording, when it has one."""
    found = re.search(r"<!--\s*Windows:\s*(.*?)\s*-->", item)
    if not found:
        return item
    heading = re.match(r"\*\*[^*]*\*\*", item)
    if not heading:
        sys.exit("make_windows_readme: a Windows wording outside a note: " + item[:60])
    return heading.group(0) + " " + found.group(1)


def table(rows):
    cells = [[plain(c.strip()) for c in row.strip().strip("|").split("|")] for row in rows]
    cells = [row for row in cells if not all(re.fullmatch(r":?-+:?", c) for c in row)]
    widths = [max(len(row[k]) for row in cells) for k in range(len(cells[0]))]
    out = []
    for n, row in enumerate(cells):
        out.append("  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return out


# Words a line must not be broken between: an error's number, the two bytes of a line end.
UNBROKEN = re.compile(r"(?<=error) (?=# ?\d)|(?<=#) (?=\d)|(?<=\bCR) (?=LF\b)")
GLUE = "\x00"


def wrap(text, **indents):
    glued = UNBROKEN.sub(GLUE, text)
    lines = textwrap.wrap(glued, WIDTH, break_on_hyphens=False, break_long_words=False, **indents)
    return [line.replace(GLUE, " ") for line in lines]


def underline(title, mark):
    return [title, mark * len(title), ""]


def section_blocks(all_blocks, title):
    """The blocks under the heading `title`, up to the next heading of any level."""
    taking = False
    for block in all_blocks:
        if block[0] == "heading":
            if taking:
                return
            taking = block[2] == title
            continue
        if taking:
            yield block
    if not taking:
        return


def render(source, version):
    all_blocks = list(blocks(source.splitlines()))
    titles = {b[2] for b in all_blocks if b[0] == "heading"}
    intro = next(b for b in all_blocks if b[0] == "paragraph")
    out = underline(f"survey {version} for Windows", "=")
    out += wrap(plain(intro[1])) + [""]
    for title, new_title in SECTIONS:
        if title not in titles:
            sys.exit(f"make_windows_readme: README.md has no section \"{title}\"")
        out += underline(new_title, "-")
        leave_out_next = False
        leaving_out = False
        for block in section_blocks(all_blocks, title):
            kind = block[0]
            if kind == "comment":
                leave_out_next = leave_out_next or block[1] == "not in README.txt"
                leaving_out = {"not in README.txt from here": True,
                               "not in README.txt up to here": False}.get(block[1], leaving_out)
                continue
            if leave_out_next or leaving_out:
                leave_out_next = False
                continue
            if kind == "paragraph":
                text = plain(block[1])
                if text.strip():
                    out += wrap(text) + [""]
            elif kind == "item":
                out += wrap(plain(windows_wording(block[1])), initial_indent="- ",
                            subsequent_indent="  ") + [""]
            elif kind == "fence":
                out += ["    " + plain(line) for line in block[1]] + [""]
            elif kind == "table":
                out += ["    " + line for line in table(block[1])] + [""]
    while out and not out[-1]:
        out.pop()
    text = "\n".join(line.rstrip() for line in out) + "\n"
    for number, line in enumerate(text.splitlines(), 1):
        if not line.isascii():
            sys.exit(f"make_windows_readme: line {number} is not plain ASCII: {line}")
        if LINUX_ONLY.search(line):
            sys.exit(f"make_windows_readme: line {number} is for Linux, not Windows: {line}")
    return text.replace("\n", "\r\n")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_windows_readme.py README.md VERSION README.txt")
    with open(sys.argv[1], encoding="utf-8") as f:
        text = render(f.read(), sys.argv[2])
    with open(sys.argv[3], "w", encoding="ascii", newline="") as f:
        f.write(text)


if __name__ == "__main__":
    main()
