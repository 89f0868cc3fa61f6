#!/usr/bin/env python3
"""student_documents_test.py — no document a student receives gives a root of f away.

    student_documents_test.py SOURCE_DIR

A student receives the handout (docs/handout.md and the page make handout makes of it, with its
graph), the Windows zips' README.txt (both architectures), the manual pages docs/survey.1 and
docs/survey-map.1 (survey-map comes with the program in every zip and package) and the page's
files of the web zip (its HTML, style and scripts as cmake/Web.cmake lists them, its README.txt,
and the notes made from README.md). None of them may hold a root of f to the precision anyone would type
it: a number of four or more significant digits that agrees with a root in its first four
(rounded or cut), as 3.141, 1.2686 or 54.37 would; nor the formula that gives two of them. The
roots are those of the teacher's guide, docs/teaching.md, which the documents test holds to
README.md and to real runs.
"""
import os
import re
import subprocess
import sys
import tempfile
from decimal import ROUND_DOWN, ROUND_HALF_UP, Decimal

source_dir = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def teaching_roots():
    """The "more digits" column of the teacher's guide's table of roots."""
    lines = open(os.path.join(source_dir, "docs", "teaching.md"), encoding="utf-8").read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("| root     | more digits"))
    roots = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        roots.append(Decimal(line.strip("|").split("|")[1].strip()))
    return roots


ROOTS = teaching_roots()
if len(ROOTS) != 8:
    fail(f"docs/teaching.md lists {len(ROOTS)} roots, not the eight of f")

NUMBER = re.compile(r"\d*\.?\d+")


def four_digits(value, rounding):
    """|value| to four significant digits, rounded or cut."""
    value = abs(value)
    exponent = value.adjusted()
    return value.quantize(Decimal(1).scaleb(exponent - 3), rounding=rounding)


def significant_digits(text):
    return len(text.replace(".", "").lstrip("0"))


ROOT_PREFIXES = {four_digits(r, mode) for r in ROOTS for mode in (ROUND_HALF_UP, ROUND_DOWN)}


def leaks(text):
    """The numbers of `text` that give a root away, and the formula that gives two."""
    found = []
    for number in NUMBER.finditer(text):
        digits = number.group(0)
        if significant_digits(digits) < 4:
            continue
        value = Decimal(digits)
        if value and {four_digits(value, ROUND_HALF_UP), four_digits(value, ROUND_DOWN)} & ROOT_PREFIXES:
            context = text[max(0, number.start() - 30):number.end() + 30].replace("\n", " ")
            found.append(f"{digits} (in ...{context}...)")
    found += [f"the formula {m.group(0)!r}" for m in re.finditer(r"ln\s*\(?\s*5\b", text)]
    return found


# The check itself must find what it is there to find.
for planted, expected in [("near 3.1416", True), ("x = 1.26863624117952", True), ("54.37", True),
                          ("-1.613", True), ("sqrt(ln 5)", True), ("2.7180 and 2.718281", False),
                          ("3,14 is 3 and 14", False), ("914.713 x^3", False)]:
    if bool(leaks(planted)) != expected:
        fail(f"the check {'misses' if expected else 'wrongly finds'} a root in {planted!r}")


def markdown_python():
    for candidate in ("python3", "/usr/bin/python3"):
        if subprocess.run([candidate, "-c", "import markdown_it"], capture_output=True).returncode == 0:
            return candidate
    sys.exit("no python3 with markdown_it")


def made(scratch, tool, *arguments):
    """The file a tool of tools/ makes, run as the build runs it."""
    output = os.path.join(scratch, os.path.basename(arguments[-1]))
    subprocess.run([markdown_python(), os.path.join(source_dir, "tools", tool), *arguments[:-1], output],
                   check=True)
    return output


def page_files():
    """The page's own files of the web zip, as cmake/Web.cmake lists them."""
    web_cmake = open(os.path.join(source_dir, "cmake", "Web.cmake"), encoding="utf-8").read()
    scripts = re.search(r"set\(page_scripts ([^)]*)\)", web_cmake).group(1).split()
    listed = re.search(r"set\(web_package_files ([^)]*)\)", web_cmake).group(1).split()
    if "index.html" not in listed or "style.css" not in listed or "${page_scripts}" not in listed:
        fail(f"cmake/Web.cmake's zip holds {listed}: this test reads other files")
    return [os.path.join(source_dir, "web", name) for name in ["index.html", "style.css"] + scripts]


with tempfile.TemporaryDirectory() as scratch:
    readme = os.path.join(source_dir, "README.md")
    handout = os.path.join(source_dir, "docs", "handout.md")
    documents = [handout, os.path.join(source_dir, "docs", "handout-function.svg"),
                 made(scratch, "make_handout.py", handout, "handout.html"),
                 os.path.join(source_dir, "docs", "survey.1"),
                 os.path.join(source_dir, "docs", "survey-map.1"),
                 os.path.join(source_dir, "web", "README.txt"),
                 made(scratch, "readme_notes.py", readme, "survey_notes.js")] + page_files()
    for flavour in ("win64", "win32"):
        documents.append(made(scratch, "make_windows_readme.py", readme, handout, "1.0.0", flavour,
                              f"README-{flavour}.txt"))
    for path in documents:
        text = open(path, encoding="utf-8").read()
        # The manual page writes a minus as \-.
        for leak in leaks(text.replace("\\-", "-")):
            fail(f"{os.path.basename(path)} gives a root away: {leak}")
    if "<svg" not in open(documents[2], encoding="utf-8").read():
        fail("the handout's page does not hold its graph")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print(f"{len(documents)} student documents, no root of f in any")
