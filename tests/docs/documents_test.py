#!/usr/bin/env python3
"""documents_test.py — what README.md, docs/survey.1, the student handout and the teacher's guide
show is what the program does.

    documents_test.py SOURCE_DIR SURVEY BUILD_DIR

- Every block of README.md after a `<!-- checked: KIND INPUT -->` line is held against a real run
  of SURVEY with that input: `output` (the block's lines appear together in what it prints, the
  message file in reach), `bare` (the same without the message file), `terminal` (the same as a
  terminal shows it, the answers echoed after their prompts), `coords` (the first lines of the
  coordinate file). In the paragraph after `x kept`, "`A` keeps x = B" says that the root A
  keeps the x B, whatever its neighbour (0, or an ordinary root such as 3.141792); and
  "`n`, then `A B` gives y = Y" (or "gives asterisks") says what y that answer writes. The manual
  page's paragraph on numbers out of range makes the same claims about y.
- Both documents warn, in "What to type" and in notes 3.4 and 3.5, that "3,14 is two numbers, 3
  and 14: type a point", and a run with 3,14 shows that it is.
- Every number of the tables a student may copy (the constants as written, the roots, what to
  type) is plain ASCII and read by the program as the number it stands for: typed as a root, it
  keeps the x that the number cut to four decimals gives (or one unit less, for a number stored
  just below itself).
- The "What to type" rows, answered in order, give the x, the bracket and the y of the table.
- The constants' values are the exact values of the single-precision numbers.
- The manual page's table of constants, as man shows it, holds the same numbers as the README's;
  the teacher's guide's tables of roots and of what to type are the README's.
- The handout's and the teacher's guide's marked blocks are held against runs as the README's
  are; in the guide, `answers FILE` says the block, as an answers file, makes the coordinate file
  FILE, and `slip coords|output|lines CHANGE` that the guide's correct answers changed by CHANGE
  (`N: TEXT`, line N replaced by TEXT; `bom`, a byte-order mark before them; `none`) give a
  coordinate file, console or coordinate file line count holding the block.
- Every block after `<!-- commands: WHERE, FILE in DIR -->` in these documents runs as shown,
  line by line in one shell, from WHERE: `clone` (a clone's root with its build/), `build` (its
  build/), `installed` (a folder of the user's, survey and its message file on PATH) or `hand-in`
  (a student's folder with a correct answers.txt and coords.dat); $TMPDIR holds the coords.dat of
  a correct run, as after one. With a correct answers.txt it succeeds and leaves FILE (coords.dat,
  or map.svg) in DIR; where it reads answers.txt, it writes the correct coords.dat from them, and
  with an answers.txt with a typo it gives the message file's full report, never the bare one. `make` and `windows` blocks are not run
  here (make run has tests of its own; Windows commands run on Windows).
- The limit of a number's length is the one both documents state.
- Note 1.1 in both documents names a standard input that is missing (`survey <&-`), and a run
  without one ends with that note and the message's words for it.
"""
import os
import re
import struct
import itertools
import subprocess
import sys
import tempfile
from decimal import Decimal
from fractions import Fraction

source_dir, survey, build_dir = sys.argv[1:4]
readme_path = os.path.join(source_dir, "README.md")
page_path = os.path.join(source_dir, "docs", "survey.1")
handout_path = os.path.join(source_dir, "docs", "handout.md")
teaching_path = os.path.join(source_dir, "docs", "teaching.md")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(answers, message_file=True):
    """Runs the program in a private directory; returns (console text, coordinate lines)."""
    with tempfile.TemporaryDirectory() as scratch:
        env = {"TMPDIR": scratch, "PATH": (build_dir + ":" if message_file else "") + "/usr/bin:/bin"}
        done = subprocess.run([survey], input=answers.encode(), stdout=subprocess.PIPE, cwd=scratch,
                              env=env, timeout=60)
        coords_path = os.path.join(scratch, "coords.dat")
        coords = open(coords_path, "rb").read().decode() if os.path.exists(coords_path) else ""
    return done.stdout.decode().replace("\r", ""), coords.replace("\r", "").splitlines()


def as_terminal(console, answers):
    """The console as a terminal shows it: each answer line echoed after the prompt that read it."""
    lines = answers.splitlines(keepends=True)
    view = ""
    for piece in re.split(r"(\(y/n\) |next to it: |on the right: |Press Enter to Continue\.)",
                          console):
        view += piece
        if re.fullmatch(r"\(y/n\) |next to it: |on the right: |Press Enter to Continue\.", piece):
            view += lines.pop(0) if lines else ""
    return view


def contains_lines(text, block):
    have = [line.rstrip() for line in text.split("\n")]
    want = [line.rstrip() for line in block]
    return any(have[i:i + len(want)] == want for i in range(len(have) - len(want) + 1))


def answers_of(typed):
    count, text = re.fullmatch(r"(?:(\d+)\*)?(.*)", typed).groups()
    return int(count or 1) * text.encode().decode("unicode_escape")


def x_kept(coords, location):
    return Decimal(coords[5 * location + 1][2:].strip().replace("D", "E"))


def readme_y_claims(paragraph):
    """(answers after `n`, the y stated: a number or "asterisks") of the README's paragraph."""
    claims = re.findall(r"`n`, then `([^`]+)` gives (?:y = ([\d.]+)|(asterisks))", paragraph)
    claims = [(typed, number or stars) for typed, number, stars in claims]
    claims += [(typed, "asterisks") for typed in re.findall(r"so does `n`, then `([^`]+)`",
                                                           paragraph)]
    return claims


def check_out_of_range_y(where, claims):
    """y is whatever the neighbours give: at least one claim of a number and one of asterisks,
    each what a run writes."""
    if not any(y == "asterisks" for _, y in claims) or all(y == "asterisks" for _, y in claims):
        fail(f"{where}: the claims about y {claims} do not show both a number and asterisks")
    for typed, y in claims:
        _, coords = run(f"n\n{typed}\n")
        written = coords[2][2:].strip() if len(coords) > 2 else "no coordinate file"
        if written != ("*" * 25 if y == "asterisks" else y):
            fail(f"{where}: n, then {typed} writes y {written!r}, not {y}")


def fence_after(lines, index):
    start = index + 1
    while not lines[start].startswith("```"):
        start += 1
    end = start + 1
    while not lines[end].startswith("```"):
        end += 1
    return lines[start + 1:end]


def teaching_answers():
    """The correct session's answers file, as the teacher's guide gives it."""
    lines = open(teaching_path, encoding="utf-8").read().splitlines()
    index = next(i for i, line in enumerate(lines) if line.startswith("<!-- checked: answers "))
    return "\n".join(fence_after(lines, index)) + "\n"


def with_slip(change):
    """The correct answers with one change: "none", "bom" or "N: TEXT"."""
    answers = teaching_answers()
    if change == "none":
        return answers
    if change == "bom":
        return "\ufeff" + answers
    number, text = re.fullmatch(r"(\d+): (.*)", change).groups()
    lines = answers.splitlines()
    lines[int(number) - 1] = text
    return "\n".join(lines) + "\n"


def check_marked_blocks(lines, name="README"):
    checked = 0
    for index, line in enumerate(lines):
        found = re.fullmatch(r"<!-- checked: (\w+(?: kept)?) ?(.*?) -->", line.strip())
        if not found:
            continue
        kind, typed = found.groups()
        checked += 1
        if kind == "x kept":
            paragraph = " ".join(lines[index + 1:lines.index("", index)])
            pairs = re.findall(r"`(\S+)` keeps\s+x = (-?[\d.]+)", paragraph)
            pairs += re.findall(r"from `(\S+)` on .*? x is (-?[\d.]+)", paragraph)
            if len(pairs) < 4:
                fail(f"README line {index + 1}: {pairs} are not the four examples of the paragraph")
            for (root, x), neighbour in itertools.product(pairs, ["0", "3.141792", "1"]):
                _, coords = run(f"n\n{root} {neighbour}\n")
                if not coords or x_kept(coords, 0) != Decimal(x):
                    fail(f"README line {index + 1}: {root} {neighbour} keeps {coords[1:2]}, "
                         f"not x = {x}")
            check_out_of_range_y(f"README line {index + 1}", readme_y_claims(paragraph))
            continue
        if kind == "installed":
            continue  # the install test holds this list against an installation
        block = fence_after(lines, index)
        if kind == "answers":
            with tempfile.TemporaryDirectory() as scratch:
                env = {"TMPDIR": scratch, "PATH": build_dir + ":/usr/bin:/bin"}
                subprocess.run([survey], input=("\n".join(block) + "\n").encode(),
                               stdout=subprocess.DEVNULL, cwd=scratch, env=env, timeout=60)
                written = open(os.path.join(scratch, "coords.dat"), "rb").read()
            if written != open(os.path.join(source_dir, typed), "rb").read():
                fail(f"{name} line {index + 1}: these answers do not write {typed}")
            continue
        if kind == "slip":
            what, change = typed.split(" ", 1)
            console, coords = run(with_slip(change))
            text = {"coords": "\n".join(coords), "output": console, "lines": str(len(coords))}[what]
            if not contains_lines(text, block):
                fail(f"{name} line {index + 1}: the block is not what the slip {change!r} gives:\n"
                     + "\n".join(block) + "\n--- the run gives ---\n" + text)
            continue
        answers = answers_of(typed)
        console, coords = run(answers, message_file=kind != "bare")
        if kind == "terminal":
            block = [b for b in block if not b.startswith("$ ")]
            block[-1] = block[-1].removesuffix("...")
            text = as_terminal(console, answers)
        elif kind == "coords":
            text = "\n".join(coords)
        else:
            text = console
        if not contains_lines(text, block):
            fail(f"{name} line {index + 1}: the block is not what a run with {typed!r} shows:\n"
                 + "\n".join(block) + "\n--- the run shows ---\n" + text)
    return checked


def markdown_table(lines, header_start):
    """The rows (lists of cells) of the README table whose header line starts with header_start."""
    start = next(i for i, line in enumerate(lines) if line.startswith(header_start))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip().strip("`") for cell in line.strip().strip("|").split("|")])
    return rows


NUMBER = re.compile(r"-?\d+(\.\d+)?")


def check_plain(where, text):
    if not NUMBER.fullmatch(text):
        fail(f"{where}: {text!r} is not a plain ASCII number")
        return False
    return True


def cut_to_four(text):
    """The number cut toward zero to four decimals, and the one unit less in magnitude."""
    value = Decimal(text)
    cut = value.copy_abs().quantize(Decimal("0.0001"), rounding="ROUND_DOWN").copy_sign(value)
    return {cut, cut - Decimal("0.0001").copy_sign(value)}


def check_read_as_themselves(numbers):
    """Each number, typed as a root, keeps its own x."""
    numbers = list(dict.fromkeys(numbers))
    for start in range(0, len(numbers), 7):
        group = numbers[start:start + 7]
        padded = group + [group[0]] * (7 - len(group))
        _, coords = run("".join(f"n\n{n} 0\n" for n in padded))
        for location, n in enumerate(group):
            kept = x_kept(coords, location) if len(coords) >= 5 * location + 2 else None
            if kept not in cut_to_four(n):
                fail(f"{n} typed as a root keeps x = {kept}, not {n} cut to four decimals")


def single_precision_exactly(written):
    """The single-precision number nearest to the decimal `written`, as an exact decimal."""
    target = Fraction(written)
    bits = struct.unpack("<I", struct.pack("<f", float(written)))[0]
    candidates = [struct.unpack("<f", struct.pack("<I", b))[0] for b in (bits - 1, bits, bits + 1)]
    nearest = min(candidates, key=lambda c: abs(Fraction(c) - target))
    return str(Decimal(nearest))


def check_constants(rows, where):
    for written, used in rows:
        if used != single_precision_exactly(written):
            fail(f"{where}: {written} is used as {single_precision_exactly(written)}, not {used}")


def bracket_and_y(console, coords, location):
    values = re.findall(r"The value (?:of|for) x[01] is:\s+(\S+)(?:\s+and the value of x1 is:\s+(\S+))?",
                        console)
    # One line "x0 ... x1" after n, two lines after y: flatten to the location's pair.
    flat = [v for pair in values for v in pair if v]
    low, high = (Decimal(v.replace("D", "E")) for v in flat[2 * location:2 * location + 2])
    y = Decimal(coords[5 * location + 2][2:].strip().replace("D", "E"))
    return low, high, y


def same_shown(shown, value):
    """`value` written with as many decimals as `shown` has is `shown`."""
    decimals = len(shown.split(".")[1]) if "." in shown else 0
    return value.quantize(Decimal(1).scaleb(-decimals)) == Decimal(shown)


def check_what_to_type(rows, where):
    sessions = [(rows[:7], range(7)), ([rows[7]] + rows[:6], [0])]
    for session_rows, locations in sessions:
        answers = "".join(f"{r[1]}\n{r[2]}\n" for r in session_rows)
        console, coords = run(answers)
        for location in locations:
            row = session_rows[location]
            low, high, y = bracket_and_y(console, coords, location)
            bracket = re.fullmatch(r"\[(\S+), (\S+)\]", row[4])
            if x_kept(coords, location) != Decimal(row[3]):
                fail(f"{where}, root {row[0]}: x kept is {x_kept(coords, location)}, not {row[3]}")
            if not (bracket and same_shown(bracket[1], low) and same_shown(bracket[2], high)):
                fail(f"{where}, root {row[0]}: the bracket shown is [{low}, {high}], not {row[4]}")
            if not same_shown(row[5], y):
                fail(f"{where}, root {row[0]}: y is {y}, not {row[5]}")


def check_digit_limit(page_text, readme):
    """"The sign and the digits ... at most 30 characters (the point and the exponent do not
    count)": 30 digits and a point with 30 digits are read, a sign and 30 digits are not."""
    readme = " ".join(readme.split())
    if "at most 30 characters" not in page_text or "more than 30 characters" not in readme:
        fail("the documents no longer state the limit of 30 characters this test holds them to")
    digits = "123456789012345678901234567890"
    for number, accepted in [(digits, True), ("." + digits, True), (digits + "E-5", True),
                             ("+" + digits, False), ("-" + digits, False)]:
        console, _ = run(f"n\n{number} 0\n")
        if ("not a valid number" not in console) != accepted:
            fail(f"{number} is {'refused' if accepted else 'read'}, against the stated limit")


COMMA_WARNING = "3,14 is two numbers, 3 and 14: type a point"


def check_decimal_comma(readme, page):
    """The warning stands where a student looks, and a run shows it is true."""
    readme_parts = {
        "What to type": readme.split("### What to type")[1].split("\n|")[0],
        "note 3.4": readme.split("**Note 3.4,")[1].split("\n- **")[0],
        "note 3.5": readme.split("**Note 3.5,")[1].split("\n- **")[0],
    }
    page_parts = {
        "What to type": page.split("What to type Answer n")[1].split(" root answer ")[0],
        "note 3.4": page.split("Note 3.4 — error 113")[1].split(" Note 3.5")[0],
        "note 3.5": page.split("Note 3.5 — error 112")[1].split(" Note 3.6")[0],
    }
    for where, parts in [("README.md", readme_parts), ("survey.1", page_parts)]:
        for part, text in parts.items():
            if COMMA_WARNING not in " ".join(text.replace("`", "").split()):
                fail(f"{where}, {part}: no warning {COMMA_WARNING!r}")
    console, coords = run("n\n3,14\n")
    if not coords or x_kept(coords, 0) != 3 or "x0 is:     1.90000000000000" not in console:
        fail(f"n, then 3,14 is not the root 3 and its neighbour 14: {coords[:3]}")


def check_missing_standard_input(readme, page):
    """Note 1.1 is where a run without a standard input ends, and both documents say why."""
    parts = {
        "README.md": readme.split("**Note 1.1,")[1].split("\n- **")[0],
        "survey.1": page.split("Note 1.1 — error 137")[1].split(" Note 1.2")[0],
    }
    for where, text in parts.items():
        flat = " ".join(text.replace("`", "").split())
        for words in ("without a standard input", "survey <&-", "FILE=STDIN"):
            if words not in flat:
                fail(f"{where}, note 1.1: does not say {words!r}")
    with tempfile.TemporaryDirectory() as scratch:
        env = {"TMPDIR": scratch, "PATH": build_dir + ":/usr/bin:/bin"}
        done = subprocess.run(["/bin/sh", "-c", 'exec "$0" <&-', survey], stdout=subprocess.PIPE,
                              cwd=scratch, env=env, timeout=60)
    console = " ".join(done.stdout.decode().replace("\r", "").split())
    if done.returncode != 4 or "no standard input), see note 1.1" not in console \
            or "FILE=STDIN" not in console:
        fail(f"survey <&- does not end with note 1.1 naming standard input: {console!r}")


def rendered_page():
    text = subprocess.run(["groff", "-t", "-man", "-Tutf8", "-P-cbou", page_path],
                          stdout=subprocess.PIPE, env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80"},
                          check=True).stdout.decode()
    return text.splitlines()


def page_table(page, header_words):
    """The rows after the rendered line that starts with header_words, up to an empty line."""
    start = next(i for i, line in enumerate(page) if line.split()[:len(header_words)] == header_words)
    rows = []
    for line in page[start + 1:]:
        if not line.strip():
            break
        rows.append(line.split())
    return rows


def typo_answers():
    """The correct answers with a typo in the first numbers: the run stops with note 3.5."""
    lines = teaching_answers().splitlines()
    lines[1] += "q"
    return "\n".join(lines) + "\n"


def command_place(scratch, where):
    """(working directory, PATH) for a block run from `where`, set up in scratch: a clone's root
    whose build/ holds the program, its message file and survey-map; that build/; a folder of the
    user's with the program installed on PATH; or a student's hand-in."""
    system_path = "/usr/bin:/bin"
    clone_build = os.path.join(scratch, "clone", "build")
    installed = os.path.join(scratch, "bin")
    for folder in (clone_build, installed):
        os.makedirs(folder)
        for name, target in (("survey", survey), ("coord.err", os.path.join(build_dir, "coord.err")),
                             ("survey-map", os.path.join(build_dir, "survey-map"))):
            os.symlink(os.path.abspath(target), os.path.join(folder, name))
    places = {"clone": (os.path.dirname(clone_build), system_path),
              "build": (clone_build, system_path),
              "installed": (os.path.join(scratch, "work"), installed + ":" + system_path),
              "hand-in": (os.path.join(scratch, "hand-in"), installed + ":" + system_path)}
    cwd, path = places[where]
    os.makedirs(cwd, exist_ok=True)
    if where == "hand-in":
        with open(os.path.join(cwd, "coords.dat"), "wb") as f:
            f.write(open(os.path.join(source_dir, "docs", "student-coords.dat"), "rb").read())
    return cwd, path


def run_block(commands, where, answers):
    """Runs the block's lines in one shell from `where`, answers.txt holding `answers`; returns
    (exit status, what it printed and what it wrote to text files, the working directory's files
    as {relative name: bytes})."""
    with tempfile.TemporaryDirectory() as scratch:
        cwd, path = command_place(scratch, where)
        for folder in (cwd, os.path.dirname(cwd)):
            with open(os.path.join(folder, "answers.txt"), "w") as f:
                f.write(answers)
        for private in ("tmp", "home"):
            os.makedirs(os.path.join(scratch, private))
        with open(os.path.join(scratch, "tmp", "coords.dat"), "wb") as f:
            f.write(open(os.path.join(source_dir, "docs", "student-coords.dat"), "rb").read())
        env = {"PATH": path, "TMPDIR": os.path.join(scratch, "tmp"),
               "HOME": os.path.join(scratch, "home"), "LC_ALL": "C"}
        done = subprocess.run(["bash", "-e", "-c", "\n".join(commands)], cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        files = {}
        for folder, _, names in os.walk(cwd):
            for name in names:
                full = os.path.join(folder, name)
                if os.path.isfile(full):
                    files[os.path.relpath(full, cwd)] = open(full, "rb").read()
        printed = done.stdout.decode(errors="replace")
        printed += "".join(data.decode(errors="replace") for name, data in files.items()
                           if name.endswith(".txt") and name != "answers.txt")
        return done.returncode, printed, files


def check_commands(name, lines):
    """Runs every block after a `commands` mark; returns the commands run and those not run."""
    ran, not_run = [], []
    correct = open(os.path.join(source_dir, "docs", "student-coords.dat"), "rb").read()
    for index, line in enumerate(lines):
        found = re.fullmatch(r"<!-- commands: ([\w-]+)(?:, (coords\.dat|map\.svg) in (\S+))? -->",
                             line.strip())
        if not found:
            continue
        where, made, made_dir = found.groups()
        commands = [c for c in fence_after(lines, index) if c.strip()]
        if where in ("make", "windows"):
            not_run += [f"{name}: {c}" for c in commands]
            continue
        if where not in ("clone", "build", "installed", "hand-in") or made is None:
            fail(f"{name} line {index + 1}: a commands mark that says neither where nor what it makes")
            continue
        reads_answers = any("< answers.txt" in c or "< ../answers.txt" in c for c in commands)
        status, printed, files = run_block(commands, where, teaching_answers())
        result = files.get(os.path.normpath(os.path.join(made_dir, made)))
        if status != 0:
            fail(f"{name} line {index + 1}: {commands} from {where} fails ({status}):\n{printed}")
        if result is None:
            fail(f"{name} line {index + 1}: {commands} from {where} leaves no {made} in "
                 f"{made_dir}; it left {sorted(files)}")
        elif made == "map.svg" and not result.startswith(b"<?xml"):
            fail(f"{name} line {index + 1}: {commands} from {where} writes a map.svg that is no SVG")
        elif reads_answers and made == "coords.dat" and result != correct:
            fail(f"{name} line {index + 1}: {commands} from the correct answers writes another file")
        if reads_answers:
            _, printed, _ = run_block(commands, where, typo_answers())
            flat = " ".join(printed.split())
            if "see note 3.5" not in flat or "Cannot open error file" in flat:
                fail(f"{name} line {index + 1}: {commands} from {where} does not give the full "
                     f"report of a typo:\n{printed}")
        ran += [f"{name} ({where}): {c}" for c in commands]
    return ran, not_run


def main():
    source = open(readme_path, encoding="utf-8").read()
    lines = source.splitlines()
    if "\u2212" in source:
        fail("README.md writes a minus sign that is not the ASCII '-'")
    if check_marked_blocks(lines) < 6:
        fail("fewer than six checked blocks found in README.md")
    ran, not_run = [], []
    for name, path in (("README.md", readme_path), ("docs/handout.md", handout_path),
                       ("docs/teaching.md", teaching_path)):
        document = open(path, encoding="utf-8").read().splitlines()
        if name != "README.md" and check_marked_blocks(document, name) == 0:
            fail(f"{name} has no checked block")
        document_ran, document_not_run = check_commands(name, document)
        if not document_ran:
            fail(f"{name} has no command that is run")
        ran += document_ran
        not_run += document_not_run

    constants = markdown_table(lines, "| written")
    roots = markdown_table(lines, "| root     | more digits")
    to_type = markdown_table(lines, "| root    | answer")
    check_constants(constants, "README constants")
    # The exact values are for reading: most have more digits than one number may have.
    copied = [row[0] for row in constants]
    copied += [c for row in roots for c in row if c != "none"]
    copied += [n for row in to_type for n in [row[0], row[3]] + row[2].split()]
    copied += [n for row in to_type for n in re.findall(r"-?[\d.]+", row[4])] + [r[5] for r in to_type]
    plain = [n for n in copied if check_plain("README table", n)]
    check_read_as_themselves(plain)
    check_what_to_type(to_type, "README What to type")

    page = rendered_page()
    page_constants = page_table(page, ["written", "value", "used"])
    check_constants(page_constants, "survey.1 constants")
    if page_constants != constants:
        fail(f"survey.1's constants {page_constants} differ from README's {constants}")
    teaching = open(teaching_path, encoding="utf-8").read().splitlines()
    for header, readme_rows in (("| root     | more digits", roots), ("| root    | answer", to_type)):
        if markdown_table(teaching, header) != readme_rows:
            fail(f"docs/teaching.md's table {header!r} differs from README's")
    check_digit_limit(" ".join(open(page_path, encoding="utf-8").read().split()), source)
    rendered = " ".join(" ".join(page).split())
    out_of_range = re.search(r"from 1E22 on .*?\)\.", rendered)
    page_claims = re.findall(r"\bn, then (\S+ \S+) gives (asterisks|[\d.]+)",
                             out_of_range.group(0) if out_of_range else "")
    check_out_of_range_y("survey.1, numbers out of range", page_claims)
    check_decimal_comma(source, rendered)
    check_missing_standard_input(source, rendered)
    for row in page_constants:
        for cell in row:
            if cell not in ("none", "n", "y"):
                check_plain("survey.1 as man shows it", cell)

    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        sys.exit(1)
    print(f"{len(plain)} table numbers read back; the checked blocks and tables match real runs")
    print("commands run as the documents show them:\n  " + "\n  ".join(ran))
    print("commands not run here:\n  " + "\n  ".join(not_run))


main()
