#!/usr/bin/env python3
"""A class of hand-ins made with the real program, judged by survey-check as a folder and as a
learning platform's zip: every verdict and count, each row of report.csv as expected.

Usage: class_test.py SURVEY SURVEY_CHECK
"""
import csv
import html
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import zipfile

SURVEY = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None
CHECK = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None

# The right answers for each root of f, in the README's order.
ROOT = [
    "n\n-3.000000 -1.613647\n",
    "y\n-1.613647 -3.000000 -1.613153\n",
    "y\n-1.613153 -1.613647 -1.268636\n",
    "y\n-1.268636 -1.613153 1.268636\n",
    "y\n1.268636 -1.268636 3.141301\n",
    "y\n3.141301 1.268636 3.141792\n",
    "y\n3.141792 3.141301 54.365636\n",
    "n\n54.365636 3.141792\n",
]
RIGHT = "".join(ROOT[:7])
WRONG_ROOT = ROOT[0] + ROOT[1] + "y\n2.5 2.0 3.0\n" + "".join(ROOT[3:7])
WRONG_NEIGHBOURS = ROOT[0] + "y\n-1.613647 -3.000000 -1.268636\n" + "".join(ROOT[2:7])
DECIMAL_COMMA = "".join(ROOT[:5]) + "y\n3,141301 1.268636 3.141792\n" + ROOT[6]
EARLY_END = "".join(ROOT[:4])
WITH_54 = "".join(ROOT[1:8])
ONE_ROOT_TWICE = ROOT[0] + ROOT[0] + "".join(ROOT[2:7])

Y_NOT_FROM = "walks a distance that does not follow from y (30 miles a unit)"


def run_survey(answers: bytes, tmpdir: str) -> bytes:
    """coords.dat as the real program writes it for these answers."""
    work = tempfile.mkdtemp(dir=tmpdir)
    env = dict(os.environ, TMPDIR=work)
    subprocess.run([SURVEY], input=answers, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    with open(os.path.join(work, "coords.dat"), "rb") as f:
        return f.read()


def edit_record(coords: bytes, line: int, old: bytes, new: bytes) -> bytes:
    lines = coords.split(b"\r\n")
    assert old in lines[line], (lines[line], old)
    lines[line] = lines[line].replace(old, new, 1)
    return b"\r\n".join(lines)


def one_digit_more(field_line: bytes) -> bytes:
    """The record with its tenth character from the end (a digit of the field) raised by one."""
    at = len(field_line.rstrip()) - 8
    digit = field_line[at:at + 1]
    assert digit.isdigit(), field_line
    return field_line[:at] + str((int(digit) + 1) % 10).encode() + field_line[at + 1:]


class Student:
    def __init__(self, name, coords=None, answers=None, link=False):
        self.name, self.coords, self.answers, self.link = name, coords, answers, link


# student, verdict, complete, right, authentic, first_problem: as report.csv must say.
EXPECTED = [
    ("Ada Right", "right", "7", "7", "yes", ""),
    ("Ben NoAnswers", "right", "7", "7", "unknown", ""),
    ("Cal WrongRoot", "wrong answers", "7", "6", "yes", "location 3: x surveys no root of f"),
    ("Dee WrongNeighbours", "wrong answers", "7", "6", "yes",
     "location 2: y is not the one the true neighbours of -1.6136 give"),
    ("Eli DecimalComma", "wrong answers", "7", "6", "yes", "location 6: x surveys no root of f"),
    ("Fay EarlyEnd", "incomplete", "4", "4", "yes", "only 4 of 7 locations"),
    ("Gus YEdited", "edited", "7", "6", "no",
     "coords.dat is not what the kept answers give (from line 8)"),
    ("Hal YEditedNoAnswers", "edited", "7", "6", "unknown",
     "coords.dat line 10 (location 2) " + Y_NOT_FROM),
    ("Ivy MilesEdited", "edited", "7", "7", "unknown",
     "coords.dat line 4 (location 1) walks a distance that does not follow from x (30 miles a unit)"),
    ("Jon MilesEditedKept", "edited", "7", "7", "no",
     "coords.dat is not what the kept answers give (from line 24)"),
    ("Kim LfLineEnds", "edited", "7", "7", "unknown",
     "coords.dat line 1 ends in LF alone, where the program writes CR LF"),
    ("Lea ByteOrderMark", "right", "7", "7", "yes", ""),
    ("Max CrLfAnswers", "right", "7", "7", "yes", ""),
    ("Ned EmptyFolder", "unreadable", "0", "0", "unknown", "no coords.dat"),
    ("Oda NotCoordinates", "unreadable", "0", "0", "unknown",
     "coords.dat line 1: expected \"Location\" and the location number, found \"Dear teacher, here is my survey.\""),
    ("Zoë Ångström", "right", "7", "7", "yes", ""),
    ("Pia XNotTruncated", "edited", "7", "7", "unknown",
     "coords.dat location 6: x is not cut to four decimals"),
    ("Quin RootTwice", "right", "7", "7", "yes", ""),
    ("Rae With54", "right", "7", "7", "yes", ""),
    ("Sam HugeFile", "unreadable", "0", "0", "unknown", "coords.dat is larger than 1048576 bytes"),
    ("Tia BinaryJunk", "unreadable", "0", "0", "unknown",
     "coords.dat line 1: expected \"Location\" and the location number, found \"?ELF??????????????\""),
    ("Uma NothingTyped", "incomplete", "0", "0", "yes", "only 0 of 7 locations"),
    ("Val OthersAnswers", "edited", "7", "7", "no",
     "coords.dat is not what the kept answers give (from line 8)"),
    ("Wes AnswersOnly", "unreadable", "0", "0", "unknown", "no coords.dat"),
    ("Xan Link", "unreadable", "0", "0", "unknown", "coords.dat is not a plain file (a link?)"),
    ("Yul Spaces In Name", "wrong answers", "7", "6", "unknown",
     "location 2: y is not the one the true neighbours of -1.6136 give"),
    ("Zed EarlyEndNoAnswers", "incomplete", "4", "4", "unknown", "only 4 of 7 locations"),
    ("notes.txt", "unreadable", "0", "0", "unknown", "a file where a student's folder was expected"),
]


def make_class(tmpdir: str):
    right = run_survey(RIGHT.encode(), tmpdir)
    early = run_survey(EARLY_END.encode(), tmpdir)
    neighbours = run_survey(WRONG_NEIGHBOURS.encode(), tmpdir)
    lf = right.replace(b"\r\n", b"\n")
    y_line = right.split(b"\r\n")[7]
    x6 = right.split(b"\r\n")[26]
    return [
        Student("Ada Right", right, RIGHT.encode()),
        Student("Ben NoAnswers", right),
        Student("Cal WrongRoot", run_survey(WRONG_ROOT.encode(), tmpdir), WRONG_ROOT.encode()),
        Student("Dee WrongNeighbours", neighbours, WRONG_NEIGHBOURS.encode()),
        Student("Eli DecimalComma", run_survey(DECIMAL_COMMA.encode(), tmpdir),
                DECIMAL_COMMA.encode()),
        Student("Fay EarlyEnd", early, EARLY_END.encode()),
        Student("Gus YEdited", edit_record(right, 7, y_line, one_digit_more(y_line)),
                RIGHT.encode()),
        Student("Hal YEditedNoAnswers", edit_record(right, 7, y_line, one_digit_more(y_line))),
        Student("Ivy MilesEdited", edit_record(right, 3, b"90.0000000000000", b"91.0000000000000")),
        Student("Jon MilesEditedKept",
                edit_record(right, 23, b"38.0580000000000", b"38.0590000000000"), RIGHT.encode()),
        Student("Kim LfLineEnds", lf),
        Student("Lea ByteOrderMark", right, b"\xef\xbb\xbf" + RIGHT.encode()),
        Student("Max CrLfAnswers", right, RIGHT.replace("\n", "\r\n").encode()),
        Student("Ned EmptyFolder"),
        Student("Oda NotCoordinates", b"Dear teacher, here is my survey.\nI hope it is right.\n"),
        Student("Zoë Ångström", right, RIGHT.encode()),
        Student("Pia XNotTruncated", edit_record(right, 26, x6, x6.replace(b"3.14130000", b"3.14135000"))),
        Student("Quin RootTwice", run_survey(ONE_ROOT_TWICE.encode(), tmpdir),
                ONE_ROOT_TWICE.encode()),
        Student("Rae With54", run_survey(WITH_54.encode(), tmpdir), WITH_54.encode()),
        Student("Sam HugeFile", right * (2 * 1024 * 1024 // len(right) + 1)),
        Student("Tia BinaryJunk", b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)) * 8),
        Student("Uma NothingTyped", run_survey(b"", tmpdir), b""),
        Student("Val OthersAnswers", right, WRONG_NEIGHBOURS.encode()),
        Student("Wes AnswersOnly", None, RIGHT.encode()),
        Student("Xan Link", right, None, link=True),
        Student("Yul Spaces In Name", neighbours),
        Student("Zed EarlyEndNoAnswers", early),
    ]


def write_folder(students, root: str):
    os.makedirs(root)
    for s in students:
        d = os.path.join(root, s.name)
        os.makedirs(d)
        if s.link:
            # A link to a real coordinate file elsewhere: it must not be followed.
            target = os.path.join(os.path.dirname(root), "elsewhere.dat")
            with open(target, "wb") as f:
                f.write(s.coords)
            os.symlink(target, os.path.join(d, "coords.dat"))
        elif s.coords is not None:
            with open(os.path.join(d, "coords.dat"), "wb") as f:
                f.write(s.coords)
        if s.answers is not None:
            with open(os.path.join(d, "answers.txt"), "wb") as f:
                f.write(s.answers)
    with open(os.path.join(root, "notes.txt"), "w") as f:
        f.write("marking notes\n")


def write_platform_zip(students, path: str):
    """As a learning platform exports an assignment: <name>_<number>_assignsubmission_file_/."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for number, s in enumerate(students, start=1001):
            folder = f"{s.name}_{number}_assignsubmission_file_/"
            z.writestr(zipfile.ZipInfo(folder), b"")
            if s.link:
                info = zipfile.ZipInfo(folder + "coords.dat")
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, b"../../../../etc/passwd")
            elif s.coords is not None:
                z.writestr(folder + "coords.dat", s.coords)
            if s.answers is not None:
                z.writestr(folder + "answers.txt", s.answers)
        # An entry that climbs out of its folder: nothing may be written for it anywhere.
        z.writestr("Ada Right_1001_assignsubmission_file_/../../escaped.txt", b"escaped\n")
        z.writestr("../escaped.txt", b"escaped\n")
        z.writestr("notes.txt", b"marking notes\n")


def read_report(out: str):
    with open(os.path.join(out, "report.csv"), "rb") as f:
        raw = f.read()
    assert raw.endswith(b"\r\n"), "rows end in CR LF"
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
    return rows


class ClassTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.private = tempfile.mkdtemp(prefix="check-class.")
        os.chmod(cls.private, 0o700)
        tempfile.tempdir = cls.private
        cls.students = make_class(cls.private)

    @classmethod
    def tearDownClass(cls):
        tempfile.tempdir = None
        shutil.rmtree(cls.private, ignore_errors=True)

    def check(self, hand_ins: str, cwd: str):
        out = os.path.join(cwd, "out")
        env = dict(os.environ, TMPDIR=self.private)
        result = subprocess.run([CHECK, hand_ins, "-o", out], cwd=cwd, env=env,
                                capture_output=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        rows = read_report(out)
        self.assertEqual(rows[0], ["student", "verdict", "complete", "right", "authentic",
                                   "first_problem"])
        by_name = {tuple(r)[0]: tuple(r) for r in rows[1:]}
        self.assertEqual(len(rows) - 1, len(EXPECTED), [r[0] for r in rows[1:]])
        for expected in EXPECTED:
            with self.subTest(student=expected[0]):
                self.assertEqual(by_name.get(expected[0]), expected)
        feedback = sorted(os.listdir(os.path.join(out, "feedback")))
        self.assertEqual(len(feedback), len(EXPECTED))
        self.assertIn("Zo___ngstr_m.html", feedback)
        self.check_pages(out, feedback)
        return out

    def check_pages(self, out, feedback):
        """The pages stand alone: no script, no resource fetched, every link to a page written."""
        with open(os.path.join(out, "report.html"), encoding="utf-8") as f:
            report = f.read()
        links = re.findall(r'href="feedback/([^"]*)"', report)
        self.assertEqual(sorted(html.unescape(link) for link in links), feedback)
        self.assertIn("<svg", report)
        for name in ["report.html"] + ["feedback/" + page for page in feedback]:
            with open(os.path.join(out, name), encoding="utf-8") as f:
                page = f.read()
            with self.subTest(page=name):
                self.assertIsNone(re.search(r"<script|\ssrc=|url\(|@import|<link", page))
                self.assertEqual(re.findall(r"https?://[^\"]*", page),
                                 ["http://www.w3.org/2000/svg"] * page.count("<svg"))
        with open(os.path.join(out, "feedback", "Dee_WrongNeighbours.html"), encoding="utf-8") as f:
            dee = f.read()
        self.assertIn("<svg", dee)
        self.assertIn("check the neighbours you typed", dee)

    def test_a_folder_of_folders(self):
        cwd = tempfile.mkdtemp()
        write_folder(self.students, os.path.join(cwd, "class"))
        self.check(os.path.join(cwd, "class"), cwd)

    def test_a_learning_platforms_zip(self):
        cwd = tempfile.mkdtemp()
        inner = os.path.join(cwd, "deep", "deeper")
        os.makedirs(inner)
        archive = os.path.join(inner, "class.zip")
        write_platform_zip(self.students, archive)
        before = sorted(os.listdir(cwd))
        self.check(archive, inner)
        # Only the reports were written: nothing climbed out of the output folder.
        self.assertEqual(sorted(os.listdir(cwd)), before)
        self.assertEqual(sorted(os.listdir(inner)), ["class.zip", "out"])
        self.assertEqual(sorted(os.listdir(os.path.join(inner, "out"))),
                         ["feedback", "report.csv", "report.html"])
        for root, _, files in os.walk(self.private):
            self.assertNotIn("escaped.txt", files, root)


if __name__ == "__main__":
    unittest.main()
