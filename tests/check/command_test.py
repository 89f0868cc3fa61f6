#!/usr/bin/env python3
"""survey-check as a command: its exit status and message for every kind of bad command line or
HANDINS, and a verdict (never a crash or a hang) for every kind of odd hand-in.

Usage: command_test.py SURVEY SURVEY_CHECK
"""
import csv
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SURVEY = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None
CHECK = os.path.abspath(sys.argv.pop(1)) if __name__ == "__main__" else None

RIGHT = ("n\n-3.000000 -1.613647\ny\n-1.613647 -3.000000 -1.613153\n"
         "y\n-1.613153 -1.613647 -1.268636\ny\n-1.268636 -1.613153 1.268636\n"
         "y\n1.268636 -1.268636 3.141301\ny\n3.141301 1.268636 3.141792\n"
         "y\n3.141792 3.141301 54.365636\n").encode()


class CommandTest(unittest.TestCase):
    maxDiff = None
    @classmethod
    def setUpClass(cls):
        cls.private = tempfile.mkdtemp(prefix="check-command.")
        os.chmod(cls.private, 0o700)
        tempfile.tempdir = cls.private
        work = tempfile.mkdtemp()
        subprocess.run([SURVEY], input=RIGHT, env=dict(os.environ, TMPDIR=work),
                       stdout=subprocess.DEVNULL, timeout=120, check=True)
        with open(os.path.join(work, "coords.dat"), "rb") as f:
            cls.right = f.read()

    @classmethod
    def tearDownClass(cls):
        tempfile.tempdir = None
        shutil.rmtree(cls.private, ignore_errors=True)

    def run_check(self, args, cwd=None):
        cwd = cwd or tempfile.mkdtemp()
        return subprocess.run([CHECK] + args, cwd=cwd, env=dict(os.environ, TMPDIR=self.private),
                              capture_output=True, timeout=300)

    def rows(self, out):
        with open(os.path.join(out, "report.csv"), encoding="utf-8", newline="") as f:
            return list(csv.reader(f))[1:]

    def student(self, root, name, files):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        for file, data in files.items():
            with open(os.path.join(folder, file), "wb") as f:
                f.write(data)
        return folder

    def test_bad_command_lines_and_handins_exit_2_with_one_line(self):
        cwd = tempfile.mkdtemp()
        with open(os.path.join(cwd, "plain.txt"), "w") as f:
            f.write("not a folder\n")
        with open(os.path.join(cwd, "junk.zip"), "wb") as f:
            f.write(b"PK\x03\x04 not really a zip" * 10)
        open(os.path.join(cwd, "empty.zip"), "wb").close()
        os.mkdir(os.path.join(cwd, "class"))
        cases = [
            ([], "no HANDINS given"),
            (["class", "class"], "more than one HANDINS"),
            (["class", "-o"], "-o needs a folder"),
            (["class", "-o", "a", "-o", "b"], "-o given twice"),
            (["--frobnicate", "class"], "unknown option --frobnicate"),
            (["missing"], "cannot read missing"),
            (["plain.txt"], "cannot read plain.txt"),
            (["junk.zip"], "cannot read junk.zip: not a zip archive"),
            (["empty.zip"], "cannot read empty.zip: not a zip archive"),
            (["missing.zip"], "cannot read missing.zip: not found"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_check(args, cwd)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("survey-check: " + message), lines[0])
        self.assertEqual(sorted(os.listdir(cwd)), ["class", "empty.zip", "junk.zip", "plain.txt"])

    def test_help_and_version(self):
        for args, start in [(["--help"], b"Usage: survey-check HANDINS"),
                            (["--version"], b"survey-check ")]:
            result = self.run_check(args)
            self.assertEqual(result.returncode, 0)
            self.assertTrue(result.stdout.startswith(start), result.stdout)

    def test_an_empty_class_writes_empty_reports_in_the_default_folder(self):
        cwd = tempfile.mkdtemp()
        os.mkdir(os.path.join(cwd, "class"))
        result = self.run_check(["class"], cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = os.path.join(cwd, "survey-check-report")
        with open(os.path.join(out, "report.csv"), "rb") as f:
            self.assertEqual(f.read(), b"student,verdict,complete,right,authentic,first_problem\r\n")
        self.assertEqual(os.listdir(os.path.join(out, "feedback")), [])
        self.assertTrue(os.path.getsize(os.path.join(out, "report.html")) > 0)

    def test_reports_that_cannot_be_written_exit_1(self):
        cwd = tempfile.mkdtemp()
        os.mkdir(os.path.join(cwd, "class"))
        with open(os.path.join(cwd, "taken"), "w") as f:
            f.write("a file where the folder would go\n")
        result = self.run_check(["class", "-o", "taken/out"], cwd)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.decode().startswith("survey-check: cannot write the reports"))

    def test_an_old_report_is_replaced_not_extended(self):
        cwd = tempfile.mkdtemp()
        self.student(os.path.join(cwd, "class"), "Ann", {"coords.dat": self.right})
        out = os.path.join(cwd, "out")
        os.makedirs(out)
        with open(os.path.join(out, "report.csv"), "w") as f:
            f.write("old,\n" * 1000)
        self.assertEqual(self.run_check(["class", "-o", out], cwd).returncode, 0)
        self.assertEqual(self.rows(out), [["Ann", "right", "7", "7", "unknown", ""]])

    def test_odd_hand_ins_each_get_a_verdict(self):
        cwd = tempfile.mkdtemp()
        root = os.path.join(cwd, "class")
        os.makedirs(root)
        self.student(root, "Answers Folder", {"coords.dat": self.right})
        os.mkdir(os.path.join(root, "Answers Folder", "answers.txt"))
        self.student(root, "Huge Answers", {"coords.dat": self.right,
                                            "answers.txt": RIGHT * ((3 << 20) // len(RIGHT))})
        self.student(root, "Nested", {})
        os.makedirs(os.path.join(root, "Nested", "Nested", "inner"))
        with open(os.path.join(root, "Nested", "Nested", "inner", "coords.dat"), "wb") as f:
            f.write(self.right)
        fifo_folder = self.student(root, "Fifo", {})
        os.mkfifo(os.path.join(fifo_folder, "coords.dat"))
        os.symlink(os.path.join(root, "Nested"), os.path.join(root, "Linked Folder"))
        self.student(root, "Coords Folder", {})
        os.mkdir(os.path.join(root, "Coords Folder", "coords.dat"))
        self.student(root, "Upper Case", {"COORDS.DAT": self.right})
        self.student(root, "Junk Answers", {"coords.dat": self.right,
                                            "answers.txt": bytes(range(256)) * 64})
        result = self.run_check(["class", "-o", "out"], cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {r[0]: r[1:] for r in self.rows(os.path.join(cwd, "out"))}
        expected = {
            "Answers Folder": ["right", "7", "7", "unknown", ""],
            "Huge Answers": ["right", "7", "7", "unknown", ""],
            "Nested": ["right", "7", "7", "unknown", ""],
            "Fifo": ["unreadable", "0", "0", "unknown", "coords.dat is not a plain file (a link?)"],
            "Linked Folder": ["unreadable", "0", "0", "unknown", "not a folder (a link?)"],
            "Coords Folder": ["unreadable", "0", "0", "unknown", "coords.dat is a folder"],
            "Upper Case": ["right", "7", "7", "unknown", ""],
            "Junk Answers": ["edited", "7", "7", "no",
                             "coords.dat is not what the kept answers give (from line 1)"],
        }
        self.assertEqual(rows, expected)

    def test_odd_zip_entries_each_get_a_verdict(self):
        cwd = tempfile.mkdtemp()
        archive = os.path.join(cwd, "class.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("export/Ann_1_assignsubmission_file_/coords.dat", self.right)
            z.writestr("export/Bo_2_assignsubmission_file_/coords.dat", self.right)
            z.writestr("export/Cy_3_assignsubmission_file_/deep/er/coords.dat", self.right)
            z.writestr("export/Cy_3_assignsubmission_file_/deep/er/answers.txt", RIGHT)
            z.writestr("export/Di_4_assignsubmission_file_/coords.dat",
                       b"Location            1:\r\n" * 200000)
            z.writestr("/absolute/Ev_5_assignsubmission_file_/coords.dat", self.right)
            z.writestr("C:/Ev_5_assignsubmission_file_/coords.dat", self.right)
        # Spoil Bo's data where it is stored: the checksum must catch it.
        with open(archive, "r+b") as f:
            data = f.read()
            with zipfile.ZipFile(archive) as z:
                info = z.getinfo("export/Bo_2_assignsubmission_file_/coords.dat")
            at = info.header_offset + 30 + len(info.filename) + 5
            f.seek(at)
            f.write(bytes([data[at] ^ 0x55]))
        result = self.run_check([archive, "-o", "out"], cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {r[0]: r[1:] for r in self.rows(os.path.join(cwd, "out"))}
        self.assertEqual(rows["Ann"], ["right", "7", "7", "unknown", ""])
        self.assertEqual(rows["Bo"][:4], ["unreadable", "0", "0", "unknown"])
        self.assertIn(rows["Bo"][4], ["coords.dat: its checksum does not match",
                                      "coords.dat: its compressed data is damaged"])
        self.assertEqual(rows["Cy"], ["right", "7", "7", "yes", ""])
        self.assertEqual(rows["Di"], ["unreadable", "0", "0", "unknown",
                                      "coords.dat is larger than 1048576 bytes"])
        self.assertEqual(sorted(rows), ["Ann", "Bo", "Cy", "Di"])
        self.assertEqual(sorted(os.listdir(cwd)), ["class.zip", "out"])

    def test_the_documents_commands_run_as_shown(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read().split("## Checking a class's hand-ins: survey-check")[1]
        readme_block = readme.split("```")[1]
        with open(os.path.join(SOURCE, "docs", "survey-check.1"), encoding="utf-8") as f:
            page_block = f.read().split(".SH EXAMPLES")[1].split(".EX")[1].split(".EE")[0]
        commands = [line.split("#")[0] for line in readme_block.splitlines()]
        commands += [line.replace("\\-", "-") for line in page_block.splitlines()]
        commands = [c.strip() for c in commands if c.strip().startswith("survey-check ")]
        self.assertGreaterEqual(len(commands), 4, commands)
        for command in commands:
            with self.subTest(command=command):
                cwd = tempfile.mkdtemp()
                self.student(os.path.join(cwd, "class"), "Ann", {"coords.dat": self.right})
                with zipfile.ZipFile(os.path.join(cwd, "class.zip"), "w") as z:
                    z.writestr("Ann_1_assignsubmission_file_/coords.dat", self.right)
                args = shlex.split(command)[1:]
                result = self.run_check(args, cwd)
                self.assertEqual(result.returncode, 0, result.stderr)
                out = args[args.index("-o") + 1] if "-o" in args else "survey-check-report"
                self.assertEqual(self.rows(os.path.join(cwd, out)),
                                 [["Ann", "right", "7", "7", "unknown", ""]])

    def test_a_zip_with_folder_entries_and_mac_litter(self):
        """As zip tools other than the platform's write it: an entry for every folder, the top
        folder too, and a Mac's __MACOSX folder of resource forks beside it."""
        cwd = tempfile.mkdtemp()
        archive = os.path.join(cwd, "class.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            for folder in ["handins/", "handins/Ann/", "handins/Bo/", "__MACOSX/",
                           "__MACOSX/handins/", "__MACOSX/handins/Ann/"]:
                z.writestr(zipfile.ZipInfo(folder), b"")
            z.writestr("handins/Ann/coords.dat", self.right)
            z.writestr("handins/Bo/coords.dat", self.right)
            z.writestr("handins/Bo/answers.txt", RIGHT)
            z.writestr("__MACOSX/handins/Ann/._coords.dat", b"\x00\x05\x16\x07resource fork")
        result = self.run_check([archive, "-o", "out"], cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.rows(os.path.join(cwd, "out")),
                         [["Ann", "right", "7", "7", "unknown", ""],
                          ["Bo", "right", "7", "7", "yes", ""]])


if __name__ == "__main__":
    unittest.main()
