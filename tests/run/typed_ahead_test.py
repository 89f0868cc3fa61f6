#!/usr/bin/env python3
"""typed_ahead_test.py — make run's relay with far more typed ahead than the program reads, while
the terminal's output is paused.

    typed_ahead_test.py KEEP_ANSWERS SURVEY BUILD_DIR

At a pseudo-terminal of its own (driven by pexpect), each case waits for the first question,
types Ctrl-S (the terminal stops taking output, so the program stops at its next write), pastes a
whole session's answers, the Enter that ends the closing pause and some 200 KB of lines more, and
then types its last key:
- Ctrl-Q: the program runs to its end, and the relay ends with it (exit status 0) however much is
  still waiting; the answers file holds exactly the answers the program read, and the program
  reading that file writes the same coordinate file;
- Ctrl-C and Ctrl-\\: the program, stopped in the middle of a write, ends by that signal, and so
  does the relay; the answers file holds the one line the program read.
The paste must be taken from the terminal as it is typed: a relay that stops reading wedges the
terminal, which the test reports as a failure rather than waiting for ever.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

import pexpect

keep_answers, survey, build_dir = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []
# Only a guard against a hang, never a measure of speed.
HANG_GUARD = 120

# The README's session, the Enter that ends the closing pause, and lines the program never reads.
ANSWERS = (b"n\n-3.000000 -1.613647\ny\n-1.613647 -3.000000 -1.613153\ny\n"
           b"-1.613153 -1.613647 -1.268636\ny\n-1.268636 -1.613153 1.268636\ny\n"
           b"1.268636 -1.268636 3.141301\ny\n3.141301 1.268636 3.141792\ny\n"
           b"3.141792 3.141301 54.365636\n")
PASTE = ANSWERS + b"\n" + b"1.125 2.375\n" * 17000
CTRL_S, CTRL_Q = b"\x13", b"\x11"


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def keys_signal():
    """Ctrl-C and Ctrl-\\ signal the session as at a student's terminal, also when this test runs
    in the background of a shell, which starts it with both signals ignored."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def environment(scratch):
    return {"PATH": build_dir + ":/usr/bin:/bin", "TMPDIR": scratch, "TERM": "dumb"}


def read_file(path):
    return open(path, "rb").read() if os.path.exists(path) else None


def type_in(child, data):
    """Types data at the terminal as fast as it is taken; False if it stops being taken."""
    fd = child.child_fd
    os.set_blocking(fd, False)
    deadline = time.monotonic() + HANG_GUARD
    try:
        while data and time.monotonic() < deadline:
            try:
                data = data[os.write(fd, data[:4096]):]
            except BlockingIOError:
                time.sleep(0.05)
    finally:
        os.set_blocking(fd, True)
    return not data


def wait_for(predicate):
    deadline = time.monotonic() + HANG_GUARD
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.05)
    return predicate()


def start(scratch):
    answers = os.path.join(scratch, "answers.txt")
    child = pexpect.spawn(keep_answers, [answers, survey], cwd=scratch, env=environment(scratch),
                          timeout=HANG_GUARD, preexec_fn=keys_signal)
    child.expect_exact(b"(y/n) ")
    return child, answers


def abandon(child):
    child.kill(signal.SIGKILL)
    child.close(force=True)


def finish(child, what):
    """Waits for the relay to end; returns its (exit status, signal), or None if it hung."""
    try:
        child.expect(pexpect.EOF)
    except pexpect.TIMEOUT:
        fail(f"{what}: the relay did not end after the program")
        abandon(child)
        return None
    child.close()
    return child.exitstatus, child.signalstatus


def paste_paused(scratch, what):
    """The first question, Ctrl-S and the paste; None when the relay stops taking the paste."""
    child, answers = start(scratch)
    child.send(CTRL_S)
    if type_in(child, PASTE):
        return child, answers
    fail(f"{what}: the relay stopped taking the paste from the terminal")
    abandon(child)
    return None, answers


def run_to_the_end(scratch, replayed):
    what = "Ctrl-S, a long paste, Ctrl-Q"
    child, answers = paste_paused(scratch, what)
    if child is None:
        return
    child.send(CTRL_Q)
    ended = finish(child, what)
    if ended is not None and ended != (0, None):
        fail(f"{what}: the relay ended with (status, signal) {ended}")
    if b"Coordinates written to" not in (child.before or b""):
        fail(f"{what}: the screen ends {(child.before or b'')[-300:]!r}")
    kept = read_file(answers)
    if kept != ANSWERS:
        fail(f"{what}: {len(kept or b'')} bytes kept, not the {len(ANSWERS)} the program read: "
             f"{(kept or b'')[:300]!r}")
        return
    with open(answers, "rb") as kept_file:
        subprocess.run([survey], stdin=kept_file, stdout=subprocess.DEVNULL, cwd=replayed,
                       env=environment(replayed), timeout=HANG_GUARD)
    session = read_file(os.path.join(scratch, "coords.dat"))
    if not session or read_file(os.path.join(replayed, "coords.dat")) != session:
        fail(f"{what}: the kept answers write another coordinate file")


# No core files from the Ctrl-\ case in the scratch folders.
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

with tempfile.TemporaryDirectory() as scratch, tempfile.TemporaryDirectory() as replayed:
    run_to_the_end(scratch, replayed)

# The program, stopped by Ctrl-S at the write after its first answer, has read that line only.
# The relay has given it the second line once the file shows it.
ENDING_KEYS = [("Ctrl-C", b"\x03", signal.SIGINT), ("Ctrl-\\", b"\x1c", signal.SIGQUIT)]
for name, key, ending_signal in ENDING_KEYS:
    with tempfile.TemporaryDirectory() as scratch:
        child, answers = paste_paused(scratch, f"Ctrl-S, a long paste, {name}")
        if child is None:
            continue
        first_two = b"n\n-3.000000 -1.613647\n"
        if not wait_for(lambda: (read_file(answers) or b"").startswith(first_two)):
            fail(f"Ctrl-S, a long paste, {name}: the relay never passed the second line on: "
                 f"{read_file(answers)!r}")
        child.send(key)
        ended = finish(child, f"Ctrl-S, a long paste, {name}")
        if ended is not None and ended != (None, ending_signal):
            fail(f"Ctrl-S, a long paste, {name}: the relay ended with (status, signal) {ended}, "
                 f"not by signal {int(ending_signal)}")
        kept = read_file(answers)
        if kept != b"n\n":
            fail(f"Ctrl-S, a long paste, {name}: answers kept {(kept or b'')[:200]!r}, "
                 "not the one line read")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("with output paused and far more typed ahead than read, the relay ends with the program "
      "and keeps exactly what it read")
