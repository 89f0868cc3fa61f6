#!/usr/bin/env python3
"""make_handout.py — a Markdown document of docs/ as one HTML page that stands on its own.

    make_handout.py DOCUMENT.md OUTPUT.html

The page is what a student is given, printed or on screen, so it carries everything itself: the
pictures the document shows (SVG files beside it) are put into the page, and the style is part of
it. HTML comments of the source (the marks the documents test reads) stay out of the page. The
Markdown is read with markdown-it (CommonMark and its tables), as the other documents are.
"""
import html
import os
import re
import sys

from markdown_it import MarkdownIt

STYLE = """
body { font-family: "DejaVu Sans", sans-serif; font-size: 11pt; line-height: 1.4;
       max-width: 46em; margin: 2em auto; padding: 0 1em; color: #111; }
h1 { font-size: 1.6em; margin-bottom: 0.4em; }
h2 { font-size: 1.2em; margin-top: 1.4em; border-bottom: 1px solid #999; }
pre { background: #f3f3f3; padding: 0.5em 0.7em; overflow-x: auto; font-size: 9pt;
      break-inside: avoid; }
code { font-family: "DejaVu Sans Mono", monospace; }
figure { margin: 1em 0; break-inside: avoid; }
figure svg { width: 100%; height: auto; }
li { margin: 0.2em 0; }
@page { size: A4; margin: 16mm 14mm; }
@media print { body { margin: 0; max-width: none; } }
"""


def inline_picture(source_dir, name, alt):
    """The SVG file `name` (beside the document) as a figure of the page, without its XML
    declaration, sized by its viewBox."""
    path = os.path.join(source_dir, name)
    if not name.endswith(".svg") or os.path.dirname(name):
        sys.exit(f"make_handout: {name}: only SVG pictures beside the document are put in the page")
    with open(path, encoding="utf-8") as f:
        svg = f.read()
    svg = re.sub(r"^<\?xml[^>]*\?>\s*", "", svg)
    svg = re.sub(r"<!DOCTYPE[^>]*>\s*", "", svg)
    return f'<figure role="img" aria-label="{html.escape(alt)}">{svg}</figure>'


def render(markdown_text, source_dir):
    md = MarkdownIt("commonmark", {"html": True}).enable("table")

    def image(renderer, tokens, index, options, env):
        token = tokens[index]
        return inline_picture(source_dir, token.attrGet("src"), token.content)

    md.add_render_rule("image", image)
    body = md.render(markdown_text)
    body = re.sub(r"<!--.*?-->\s*", "", body, flags=re.S)
    # A picture alone in its paragraph is a figure, not text.
    body = re.sub(r"<p>(<figure .*?</figure>)</p>", r"\1", body, flags=re.S)
    title = re.search(r"<h1>(.*?)</h1>", body, re.S)
    title = re.sub(r"<[^>]+>", "", title.group(1)) if title else "survey"
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{title}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}</body>\n"
            "</html>\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_handout.py DOCUMENT.md OUTPUT.html")
    source, output = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        page = render(f.read(), os.path.dirname(os.path.abspath(source)))
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
