#!/usr/bin/env python3
"""make_windows_readme.py — README.txt of a Windows zip, made from README.md and the handout.

    make_windows_readme.py README.md HANDOUT.md VERSION win64|win32 README.txt

The Windows text takes its sections from the two documents, so that it tells the same facts: from
the student handout the exercise, the function, what to type, the slips and what to hand in (and,
like the handout, no root of f); from README.md the Windows steps ("Windows"), the notes and the
exit status. The zip's folder is named for its own architecture, `survey-VERSION-win64` or
`survey-VERSION-win32`, wherever README.md names the folder. A paragraph after
`<!-- not in README.txt -->` is left out, and so is a list item that holds that mark, and the
blocks from `<!-- not in README.txt from here -->` to `<!-- not in README.txt up to here -->`; a
note or a paragraph followed by `<!-- Windows: ... -->` takes that wording instead of its own (the
same note and error number, advice for Windows). The result is plain ASCII with CR LF line ends, plain text that Notepad shows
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

# The sections taken, in order: the document, its heading, and the heading in README.txt.
SECTIONS = [
    ("handout", "The exercise", "The exercise"),
    ("readme", "Windows", "Getting started"),
    ("handout", "The function", "The function"),
    ("handout", "What to type", "What to type"),
    ("handout", "Slips that cost time", "Slips that cost time"),
    ("handout", "What to hand in", "What to hand in"),
    ("readme", "Diagnostics: the notes", "Error reports and their notes"),
    ("readme", "Exit status", "Exit status"),
]

# README.md names the 64-bit zip's folder; each zip's README.txt names its own.
FOLDER = re.compile(r"survey-(?:<version>|\d+(?:\.\d+)*)-win64")
OTHER_ZIP = re.compile(r"\(or -win32\.zip for 32-bit Windows\)")
BITS = {"win64": "64-bit", "win32": "32-bit"}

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
            comment = re.sub(r"^<!--|-->\s*$", "", token.content.strip()).strip()
            if comment.startswith("Windows:"):
                wording = " ".join(comment.removeprefix("Windows:").split())
                yield ("wording", plain(MARKDOWN.parseInline(wording)[0]))
            else:
                yield ("comment", comment)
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
            text, wording, left_out = [], None, False
            i += 1
            while tokens[i].type != "list_item_close":
                if tokens[i].type == "inline":
                    text.append(tokens[i])
                found = re.match(r"<!--\s*Windows:\s*(.*?)\s*-->", tokens[i].content, re.S)
                if tokens[i].type == "html_block" and found:
                    wording = found.group(1)
                if tokens[i].type == "html_block" and "<!-- not in README.txt -->" in tokens[i].content:
                    left_out = True
                i += 1
            if not left_out:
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
    glued = UNBROKEN.sub(GLUE, own_folder(text))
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


# The zip that README.txt is made for: its version and its flavour, win64 or win32.
ZIP = {}


def own_folder(text):
    """README.md's words on the 64-bit zip, said of the zip of ZIP's flavour."""
    text = OTHER_ZIP.sub(f"(for {BITS[ZIP['flavour']]} Windows)", text)
    return FOLDER.sub(f"survey-{ZIP['version']}-{ZIP['flavour']}", text)


def render(sources, version, flavour):
    """sources: {"readme": README.md's text, "handout": the handout's}."""
    if flavour not in BITS:
        sys.exit(f"make_windows_readme: {flavour!r} is neither win64 nor win32")
    ZIP.update(version=version, flavour=flavour)
    parsed = {name: list(blocks(text)) for name, text in sources.items()}
    out = underline(f"survey {version} for Windows", "=")
    for source, title, new_title in SECTIONS:
        all_blocks = parsed[source]
        if title not in {b[2] for b in all_blocks if b[0] == "heading"}:
            sys.exit(f"make_windows_readme: the {source} has no section \"{title}\"")
        out += underline(new_title, "-")
        leave_out_next = False
        leaving_out = False
        for block in section_blocks(all_blocks, title):
            kind = block[0]
            if kind == "wording" and not leaving_out:
                # The paragraph before it, in its Windows words.
                while out and not out[-1]:
                    out.pop()
                while out and out[-1]:
                    out.pop()
                out += wrap(block[1]) + [""]
                continue
            if kind in ("comment", "wording"):
                if kind == "wording":
                    continue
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
                out += ["    " + own_folder(line) for line in block[1]] + [""]
            elif kind == "table":
                out += ["    " + line for line in table(block[1])] + [""]
    while out and not out[-1]:
        out.pop()
    text = "\n".join(line.rstrip() for line in out) + "\n"
    # README.md's sentence on the two zips, which names this one, must not go out of step.
    if f"survey-{version}-{flavour}.zip (for {BITS[flavour]} Windows)" not in " ".join(text.split()):
        sys.exit("make_windows_readme: README.md no longer names the zip as this script expects")
    for number, line in enumerate(text.splitlines(), 1):
        if not line.isascii():
            sys.exit(f"make_windows_readme: line {number} is not plain ASCII: {line}")
        if LINUX_ONLY.search(line):
            sys.exit(f"make_windows_readme: line {number} is for Linux, not Windows: {line}")
    return text.replace("\n", "\r\n")


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: make_windows_readme.py README.md HANDOUT.md VERSION win64|win32 README.txt")
    sources = {}
    for name, path in (("readme", sys.argv[1]), ("handout", sys.argv[2])):
        with open(path, encoding="utf-8") as f:
            sources[name] = f.read()
    text = render(sources, sys.argv[3], sys.argv[4])
    with open(sys.argv[5], "w", encoding="ascii", newline="") as f:
        f.write(text)


if __name__ == "__main__":
    main()
