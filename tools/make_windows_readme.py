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
(TMPDIR, /tmp, /dev, make, Linux itself): the script fails if it does, naming the line. The
Markdown is read with markdown-it (CommonMark and its tables).
"""
import re
import sys
import textwrap

from markdown_it import MarkdownIt

MARKDOWN = MarkdownIt("commonmark").enable("table")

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


def ascii(text):
    return "".join(ASCII_FOR.get(ch, ch) for ch in text)


def plain(inline):
    """An inline token's text without its marks: links as their text, pictures left out."""
    out = []
    for token in inline.children or []:
        if token.type == "image":
            continue
        if token.type in ("softbreak", "hardbreak"):
            out.append(" ")
        elif token.type in ("text", "code_inline", "html_inline"):
            out.append(token.content)
    return ascii("".join(out))


def blocks(source):
    """Headings, fences, tables, list items, comments and paragraphs of a Markdown text, from the
    parser's tokens: (kind, ...) with the text of each already plain."""
    tokens = MARKDOWN.parse(source)
    i = 0
    while i < len(tokens):
        token = tokens[i]
        if token.type == "heading_open":
            yield ("heading", int(token.tag[1]), tokens[i + 1].content, plain(tokens[i + 1]))
        elif token.type == "fence":
            yield ("fence", [ascii(line) for line in token.content.splitlines()])
        elif token.type == "html_block" and token.level == 0:
            yield ("comment", re.sub(r"^<!--|-->\s*$", "", token.content.strip()).strip())
        elif token.type == "table_open":
            rows = []
            while tokens[i].type != "table_close":
                if tokens[i].type == "tr_open":
                    rows.append([])
                elif tokens[i].type == "inline":
                    rows[-1].append(plain(tokens[i]))
                i += 1
            yield ("table", rows)
        elif token.type == "list_item_open":
            text, wording = [], None
            i += 1
            while tokens[i].type != "list_item_close":
                if tokens[i].type == "inline":
                    text.append(tokens[i])
                found = re.match(r"<!--\s*Windows:\s*(.*?)\s*-->", tokens[i].content, re.S)
                if tokens[i].type == "html_block" and found:
                    wording = found.group(1)
                i += 1
            yield ("item", windows_wording(text, wording))
        elif token.type == "paragraph_open" and token.level == 0:
            yield ("paragraph", plain(tokens[i + 1]))
        i += 1


def windows_wording(inlines, wording):
    """A note's text, or its Windows wording when it has one (after the note's bold heading)."""
    if wording is None:
        return " ".join(plain(inline) for inline in inlines)
    first = [token for token in inlines[0].children if token.content or token.type != "text"]
    if not first or first[0].type != "strong_open":
        sys.exit("make_windows_readme: a Windows wording outside a note: " + inlines[0].content[:60])
    heading = first[1].content
    return heading + " " + plain(MARKDOWN.parseInline(" ".join(wording.split()))[0])


def table(cells):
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
    all_blocks = list(blocks(source))
    titles = {b[2] for b in all_blocks if b[0] == "heading"}
    intro = next(b for b in all_blocks if b[0] == "paragraph")
    out = underline(f"survey {version} for Windows", "=")
    out += wrap(intro[1]) + [""]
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
                if block[1].strip():
                    out += wrap(block[1]) + [""]
            elif kind == "item":
                out += wrap(block[1], initial_indent="- ",
                            subsequent_indent="  ") + [""]
            elif kind == "fence":
                out += ["    " + line for line in block[1]] + [""]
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
