#!/usr/bin/env python3
"""keep_answers_test.py — `make run`'s relay at a terminal, typed at as a student types.

    keep_answers_test.py KEEP_ANSWERS SURVEY BUILD_DIR

Each session runs in a pseudo-terminal of its own (the student's terminal) with a private TMPDIR,
and types each line only after the prompt that asks for it. Checked:
- the screen shows the same bytes as the program run directly at that terminal;
- the answers file holds the lines as edited (a backspace taken back), up to the one with the
  typo, without the Enter that ended the pause, and the program reading that file writes the
  same coordinate file;
- keys taken literally at the terminal (Ctrl-V DEL, Ctrl-V Ctrl-D) are kept as the program read
  them, so the program reading the answers file ends as the typed run did;
- Ctrl-C ends the program, and the relay, by SIGINT: the lines read so far are kept;
- without a terminal the relay runs the program as it is and keeps nothing;
- make run's script (tools/run-survey.sh) ends a run at a terminal with the lines that say where
  the answers and the coordinate file are (with TMPDIR and without it), keeps the answers of the typed run before aside, takes
  answers back from a file, fails on a file it cannot read, and ends a Ctrl-C with 130;
- a symbolic link planted at answers.txt is never written through, and a link to a directory at
  answers.previous.txt never receives the answers of the run before.
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time

keep_answers, survey, build_dir = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []
PROMPTS = (b"(y/n) ", b"next to it: ", b"on the right: ", b"Press Enter to Continue.")


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def environment(scratch):
    env = {"PATH": build_dir + ":/usr/bin:/bin", "TMPDIR": scratch, "TERM": "dumb"}
    return env


def session(command, scratch, keys, env=None):
    """Runs command at a new terminal; keys are (bytes to type, wait for a prompt first).

    Returns (screen bytes, wait status)."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(scratch)
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.execve(command[0], command, env or environment(scratch))
        finally:
            os._exit(127)
    screen = b""
    waited_for = 0

    def read_until(predicate, seconds=60):
        nonlocal screen
        deadline = time.monotonic() + seconds
        while not predicate() and time.monotonic() < deadline:
            ready, _, _ = select.select([terminal], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(terminal, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                screen += chunk

    for typed in keys:
        # Wait for the next prompt the program writes, then type the line.
        waited_for += 1
        read_until(lambda: sum(screen.count(p) for p in PROMPTS) >= waited_for)
        os.write(terminal, typed)
    read_until(lambda: False, seconds=2 if not keys else 0.5)
    _, status = os.waitpid(pid, 0)
    read_until(lambda: False, seconds=0.2)
    os.close(terminal)
    return screen, status


def coordinates(scratch):
    path = os.path.join(scratch, "coords.dat")
    return open(path, "rb").read() if os.path.exists(path) else None


TYPED = [b"n\n", b"-3.000000 -1.613647\n", b"y\n", b"-1.613647 -3.00000x\x7f0 -1.613153\n", b"y\n",
         b"-1.613153 -1.613647 -1.26863a\n", b"\n"]
KEPT = (b"n\n-3.000000 -1.613647\ny\n-1.613647 -3.000000 -1.613153\ny\n"
        b"-1.613153 -1.613647 -1.26863a\n")

with tempfile.TemporaryDirectory() as direct, tempfile.TemporaryDirectory() as relayed, \
        tempfile.TemporaryDirectory() as replayed:
    answers = os.path.join(relayed, "answers.txt")
    screen_direct, status_direct = session([survey], direct, TYPED)
    screen_relayed, status_relayed = session([keep_answers, answers, survey], relayed, TYPED)
    if not os.WIFEXITED(status_relayed) or os.WEXITSTATUS(status_relayed) != 4:
        fail(f"a run ending at a typo: wait status {status_relayed}, not an exit with 4")
    if status_direct != status_relayed:
        fail(f"wait status {status_relayed} through the relay, {status_direct} without")
    if screen_direct != screen_relayed:
        fail("the screen differs through the relay:\n"
             f"{screen_direct!r}\n--- through the relay ---\n{screen_relayed!r}")
    kept = open(answers, "rb").read() if os.path.exists(answers) else None
    if kept != KEPT:
        fail(f"answers kept: {kept!r}, not {KEPT!r}")
    with open(answers, "rb") as kept_file:
        subprocess.run([survey], stdin=kept_file, stdout=subprocess.DEVNULL, cwd=replayed,
                       env=environment(replayed), timeout=60)
    if coordinates(replayed) != coordinates(relayed) or not coordinates(relayed):
        fail("the program reading the kept answers writes another coordinate file")

# Ctrl-V DEL reaches the relay as a DEL that the program's line mode takes as an erase; Ctrl-V
# Ctrl-D as an end of file that ends the program's read there (the Enter after it is a line of its
# own). The program reads seven times "n", "1.125 2.375", and so must the answers file say.
EDITED = [b"n\n", b"1.1257\x16\x7f 2.375\n", b"n\n", b"1.125 2.375\x16\x04\n"] + \
    [b"n\n", b"1.125 2.375\n"] * 5 + [b"\n"]
with tempfile.TemporaryDirectory() as typed, tempfile.TemporaryDirectory() as replayed:
    answers = os.path.join(typed, "answers.txt")
    screen, status = session([keep_answers, answers, survey], typed, EDITED)
    if status != 0 or b"Coordinates written to" not in screen:
        fail(f"keys taken literally: wait status {status}, screen ending {screen[-200:]!r}")
    kept = open(answers, "rb").read() if os.path.exists(answers) else None
    if kept != b"n\n1.125 2.375\n" * 7:
        fail(f"keys taken literally: answers kept {kept!r}, not what the program read")
    with open(answers, "rb") as kept_file:
        done = subprocess.run([survey], stdin=kept_file, stdout=subprocess.PIPE, cwd=replayed,
                              env=environment(replayed), timeout=60)
    if done.returncode != 0 or coordinates(replayed) != coordinates(typed):
        fail(f"keys taken literally: the answers file ends with status {done.returncode}, "
             f"{done.stdout[-200:]!r}, or writes another coordinate file")

with tempfile.TemporaryDirectory() as interrupted:
    answers = os.path.join(interrupted, "answers.txt")
    keys = [b"n\n", b"1.125 2.375\n", b"y\n", b"1.5\x03"]
    _, status = session([keep_answers, answers, survey], interrupted, keys)
    if not os.WIFSIGNALED(status) or os.WTERMSIG(status) != signal.SIGINT:
        fail(f"Ctrl-C: wait status {status}, not the end by SIGINT")
    kept = open(answers, "rb").read() if os.path.exists(answers) else None
    if kept != b"n\n1.125 2.375\ny\n":
        fail(f"Ctrl-C: answers kept {kept!r}")
    if coordinates(interrupted) != b"":
        fail(f"Ctrl-C: the coordinate file is {coordinates(interrupted)!r}, not empty")

with tempfile.TemporaryDirectory() as piped:
    answers = os.path.join(piped, "answers.txt")
    done = subprocess.run([keep_answers, answers, survey], input=b"n\n1.125 2.375\n" * 7,
                          stdout=subprocess.PIPE, cwd=piped, env=environment(piped), timeout=60)
    if done.returncode != 0 or not done.stdout.endswith(b"Press Enter to Continue."):
        fail(f"without a terminal: status {done.returncode}, output ending {done.stdout[-40:]!r}")
    if os.path.exists(answers):
        fail("without a terminal the relay kept an answers file")

# make run's own script, over a build folder of its own (so no real build/answers.txt is touched).
run_survey = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/run-survey.sh")


def private_build(folder):
    for name, target in (("survey", survey), ("keep_answers", keep_answers),
                         ("coord.err", os.path.join(build_dir, "coord.err"))):
        os.symlink(target, os.path.join(folder, name))
    return folder


def closing_line(build, answers, scratch):
    return (f"Answers:     {answers}\r\nCoordinates: {scratch}/coords.dat\r\n"
            f"Run again from the corrected answers with\r\n"
            f"  make run BUILD={build} ANSWERS={answers}\r\n").encode()


with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as typed, \
        tempfile.TemporaryDirectory() as again:
    private_build(build)
    answers = os.path.join(build, "answers.txt")
    screen, status = session(["/bin/sh", run_survey, build], typed, TYPED)
    if status != 0:
        fail(f"make run, typed to a typo: wait status {status}, not 0 (the report ends the run)")
    if not screen.endswith(closing_line(build, answers, typed)):
        fail(f"make run, typed: the screen ends {screen[-200:]!r}")
    kept = open(answers, "rb").read() if os.path.exists(answers) else None
    if kept != KEPT:
        fail(f"make run, typed: answers kept {kept!r}")
    corrected = os.path.join(again, "corrected.txt")
    with open(corrected, "wb") as f:
        f.write(KEPT.replace(b"1.26863a", b"1.268636") + b"n\n1.125 2.375\n" * 4)
    screen, status = session(["/bin/sh", run_survey, build, corrected], again, [])
    if status != 0 or b"Coordinates written to" not in screen:
        fail(f"make run ANSWERS=, at a terminal: wait status {status}, screen {screen[-300:]!r}")
    if not screen.endswith(b"Press Enter to Continue.\r\n" + closing_line(build, corrected, again)):
        fail(f"make run ANSWERS=: the screen ends {screen[-200:]!r}")
    done = subprocess.run(["/bin/sh", run_survey, build, answers], stdin=subprocess.DEVNULL,
                          capture_output=True, env=environment(again), timeout=60)
    if done.returncode != 4 or done.stderr:
        fail(f"make run ANSWERS= without a terminal: status {done.returncode}, {done.stderr!r}")
    done = subprocess.run(["/bin/sh", run_survey, build, os.path.join(again, "missing.txt")],
                          capture_output=True, env=environment(again), timeout=60)
    if done.returncode != 2 or b"cannot read the answers file" not in done.stderr:
        fail(f"make run ANSWERS=missing: status {done.returncode}, {done.stderr!r}")

# Without TMPDIR the coordinate file is in the user's own directory below /tmp, and the closing
# lines name it there. The run gets a /tmp of its own: a directory of the test's, bind-mounted in
# a mount namespace of the run's own, entered after the build folder, which stays reachable as
# the current directory whatever the bind hides.
def private_tmp_possible():
    return os.getuid() == 0 and subprocess.run(
        ["unshare", "-m", "--propagation", "private", "mount", "--bind", "/", "/mnt"],
        capture_output=True).returncode == 0


if not private_tmp_possible():
    print("note: make run without TMPDIR not tried (needs root, unshare -m and mount)",
          file=sys.stderr)
else:
    with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o1777)
        private_build(build)
        with open(os.path.join(build, "given.txt"), "wb") as f:
            f.write(b"n\n1.125 2.375\n" * 7)
        script = 'cd "$1" && mount --bind "$2" /tmp && exec /bin/sh "$3" . given.txt'
        command = ["/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script,
                   "sh", build, tmp, run_survey]
        env = environment(tmp)
        del env["TMPDIR"]
        screen, status = session(command, tmp, [], env)
        own = f"/tmp/survey-{os.getuid()}/coords.dat"
        closing = (f"Answers:     given.txt\r\nCoordinates: {own}\r\n"
                   f"Run again from the corrected answers with\r\n"
                   f"  make run BUILD=. ANSWERS=given.txt\r\n").encode()
        if status != 0 or not screen.endswith(closing):
            fail(f"make run without TMPDIR: wait status {status}, the screen ends "
                 f"{screen[-200:]!r}, not with {closing!r}")
        written = coordinates(os.path.join(tmp, f"survey-{os.getuid()}"))
        if written is None or written.count(b"\r\n") != 35:
            fail(f"make run without TMPDIR: the user's own coordinate file is {written!r}")
        if os.path.exists(os.path.join(tmp, "coords.dat")):
            fail("make run without TMPDIR wrote coords.dat into the shared /tmp")

with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as interrupted:
    private_build(build)
    corrected = b"n\n1.125 2.375\n"
    with open(os.path.join(build, "answers.txt"), "wb") as f:
        f.write(corrected)
    _, status = session(["/bin/sh", run_survey, build], interrupted, [b"n\n", b"1.5\x03"])
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 130:
        fail(f"make run, Ctrl-C: wait status {status}, not an exit with 130")
    previous = os.path.join(build, "answers.previous.txt")
    kept = open(previous, "rb").read() if os.path.exists(previous) else None
    if kept != corrected:
        fail(f"make run: the answers of the run before, kept aside, are {kept!r}")

# Links planted in the build folder: the relay never opens answers.txt through one, and the
# answers of the run before are moved only as a file onto a file.
def link_to_missing_file(build, elsewhere):
    os.symlink(os.path.join(elsewhere, "created.txt"), os.path.join(build, "answers.txt"))


def link_to_empty_file(build, elsewhere):
    open(os.path.join(elsewhere, "mine.txt"), "wb").close()
    os.symlink(os.path.join(elsewhere, "mine.txt"), os.path.join(build, "answers.txt"))


def link_to_directory_for_previous(build, elsewhere):
    with open(os.path.join(build, "answers.txt"), "wb") as f:
        f.write(b"n\n1.125 2.375\n")
    os.symlink(elsewhere, os.path.join(build, "answers.previous.txt"))


PLANTED = [
    ("a link at answers.txt to a file that does not exist", link_to_missing_file),
    ("a link at answers.txt to an empty file", link_to_empty_file),
    ("a link at answers.previous.txt to a directory", link_to_directory_for_previous),
]
for what, plant in PLANTED:
    with tempfile.TemporaryDirectory() as build, tempfile.TemporaryDirectory() as elsewhere, \
            tempfile.TemporaryDirectory() as scratch:
        private_build(build)
        plant(build, elsewhere)
        before = {name: open(os.path.join(elsewhere, name), "rb").read()
                  for name in os.listdir(elsewhere)}
        session(["/bin/sh", run_survey, build], scratch, TYPED)
        after = {name: open(os.path.join(elsewhere, name), "rb").read()
                 for name in os.listdir(elsewhere)}
        if after != before:
            fail(f"{what}: the place it leads to now holds {after!r}, not {before!r}")
        previous = os.path.join(build, "answers.previous.txt")
        if plant is link_to_directory_for_previous and (
                os.path.islink(previous) or open(previous, "rb").read() != b"n\n1.125 2.375\n"):
            fail(f"{what}: the answers of the run before are not the file answers.previous.txt")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("the relay keeps the answers, shows the same screen, and ends as the program does; "
      "make run's script says where they are and takes them back")
