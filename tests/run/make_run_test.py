#!/usr/bin/env python3
"""make_run_test.py — `make run` at a pseudo-terminal, typed at as a student types, over a build
folder of the test's own.

    make_run_test.py SOURCE_DIR BUILD_DIR

make run configures the folder and builds its targets there as it would for a student, but its
compiler and linker go through stand-ins (the launchers of the folder's configuration): each
source is compiled, with its own flags, as an empty file, and each program is "linked" by copying
the one of the same name from BUILD_DIR, built already. So make run does everything it does, in
seconds, and the program it runs is the real one. Checked:
- make run builds survey-map too, and the survey-map it leaves draws the run's coordinate file;
- nothing of the build's progress reaches the screen ("[ 42%] Building ...", "Built target ...")
  but make run's own line, "Building survey... 45%", rewritten in place with a figure that only
  goes up and wiped before the program's first question (and not shown without a terminal);
- the closing words are short lines (at most 80 columns as a student with the folder build/ and
  the coordinate file in /tmp sees them): where the answers are, where the coordinate file and
  the run's map are, and how to run again;
- answers saved by a Windows editor (a UTF-8 byte-order mark, CR LF line ends) given with
  `make run ANSWERS=` write the same coordinate file as the same answers saved plainly;
- a build that fails shows the compiler's error on a line of its own, not the progress, and the
  program is not run.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

source_dir, build_dir = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []
PROMPTS = (b"(y/n) ", b"next to it: ", b"on the right: ", b"Press Enter to Continue.")
PROGRESS = re.compile(rb"\[ *\d+%\]|Built target|Scanning dependencies|Consolidate compiler")
# make run's own line about the build, rewritten in place at a terminal.
OWN_PROGRESS = re.compile(rb"\rBuilding survey\.\.\. (\d+)%")
BROKEN_MESSAGE = "a compile error make run must show"


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def environment(scratch):
    # What make run's child processes inherit: nothing of the make or ctest that runs this test.
    return {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": scratch, "TMPDIR": scratch,
            "TERM": "dumb", "LC_ALL": "C"}


def session(command, scratch, keys, seconds=600):
    """Runs command at a new terminal; types each of keys after the next prompt.

    Returns (screen bytes, wait status)."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(scratch)
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.execve(command[0], command, environment(scratch))
        finally:
            os._exit(127)
    screen = b""

    def read_until(predicate, limit):
        nonlocal screen
        deadline = time.monotonic() + limit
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

    for waited_for, typed in enumerate(keys, 1):
        # The first prompt comes after the build: as long as the build takes.
        read_until(lambda: sum(screen.count(p) for p in PROMPTS) >= waited_for, seconds)
        os.write(terminal, typed)
    read_until(lambda: False, seconds)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    return screen, status


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def stand_ins(folder):
    """The compiler and linker launchers; a file "broken" in folder breaks src/main.cpp."""
    empty = os.path.join(folder, "empty.cpp")
    broken = os.path.join(folder, "broken.cpp")
    open(empty, "w").close()
    with open(broken, "w") as f:
        f.write(f"#error {BROKEN_MESSAGE}\n")
    compile_with = os.path.join(folder, "compile")
    write_script(compile_with, f"""#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
source = args.index("-c") + 1
breaks = os.path.exists({os.path.join(folder, "broken")!r})
main = args[source] == {os.path.join(source_dir, "src", "main.cpp")!r}
args[source] = {broken!r} if breaks and main else {empty!r}
os.execvp(args[0], args)
""")
    link_with = os.path.join(folder, "link")
    write_script(link_with, f"""#!/usr/bin/env python3
import os, shutil, sys
output = sys.argv[sys.argv.index("-o") + 1]
shutil.copy2(os.path.join({build_dir!r}, os.path.basename(output)), output)
""")
    return compile_with, link_with


def check_own_progress(what, screen):
    """One line, rewritten in place, going up, and wiped before the program's first question."""
    first_question = screen.find(PROMPTS[0])
    build_part = screen[:first_question] if first_question >= 0 else screen
    shown = [int(p) for p in OWN_PROGRESS.findall(build_part)]
    if not shown or shown != sorted(shown) or shown[-1] > 100:
        fail(f"{what}: the build's own progress line shows {shown}")
        return
    last = build_part.rfind(b"\rBuilding survey")
    if not re.fullmatch(rb"\rBuilding survey\.\.\. \d+%\r *\r(\r*\n)*[^\r]*", build_part[last:]):
        fail(f"{what}: the progress line is not wiped before the program starts: "
             f"{build_part[last:][:200]!r}")


def make_run(build, scratch, keys, flags, answers=None):
    # As a student types it in the source folder: make names no folder it enters.
    command = ["/usr/bin/make", "--no-print-directory", "-C", source_dir, "run", f"BUILD={build}",
               "JOBS=2",
               "CMAKE_FLAGS=" + " ".join(flags)] + ([f"ANSWERS={answers}"] if answers else [])
    return session(command, scratch, keys)


# The README's session: the first seven rows of its table.
TYPED = [b"n\n", b"-3.000000 -1.613647\n", b"y\n", b"-1.613647 -3.000000 -1.613153\n",
         b"y\n", b"-1.613153 -1.613647 -1.268636\n", b"y\n", b"-1.268636 -1.613153 1.268636\n",
         b"y\n", b"1.268636 -1.268636 3.141301\n", b"y\n", b"3.141301 1.268636 3.141792\n",
         b"y\n", b"3.141792 3.141301 54.365636\n", b"\n"]

with tempfile.TemporaryDirectory() as scratch:
    tools = os.path.join(scratch, "tools")
    build = os.path.join(scratch, "b")
    os.mkdir(tools)
    compile_with, link_with = stand_ins(tools)
    flags = [f"-DCMAKE_{language}_{step}_LAUNCHER={launcher}" for language in ("C", "CXX")
             for step, launcher in (("COMPILER", compile_with), ("LINKER", link_with))]

    screen, status = make_run(build, scratch, TYPED, flags)
    if status != 0:
        fail(f"make run, a whole session: wait status {status}; the screen:\n"
             f"{screen.decode(errors='replace')}")
    for line in screen.splitlines():
        if PROGRESS.search(line):
            fail(f"make run shows the build's progress: {line!r}")
            break
    check_own_progress("make run, a first build", screen)
    if not os.access(os.path.join(build, "survey-map"), os.X_OK):
        fail("make run did not build survey-map")
    else:
        drawn = subprocess.run([os.path.join(build, "survey-map"), "-o", "-"],
                               capture_output=True, env=environment(scratch), timeout=60)
        if drawn.returncode != 0 or b"Map of the survey" not in drawn.stdout:
            fail(f"survey-map after make run: status {drawn.returncode}, {drawn.stderr!r}")

    answers = os.path.join(build, "answers.txt")
    closing = (f"Answers:     {answers}\r\nCoordinates: {scratch}/coords.dat\r\n"
               f"Map:         {build}/map.svg\r\n"
               f"Run again from the corrected answers with\r\n"
               f"  make run BUILD={build} ANSWERS={answers}\r\n").encode()
    if not screen.endswith(b"Press Enter to Continue.\r\n" + closing):
        fail(f"make run: the screen ends {screen[-400:]!r}, not with {closing!r}")
    # As a student sees them: the folder build/ in the source tree, the file in /tmp.
    seen = closing.replace(f" BUILD={build}".encode(), b"").replace(build.encode(), b"build")
    seen = seen.replace(scratch.encode(), b"/tmp")
    for line in seen.split(b"\r\n"):
        if len(line) > 80:
            fail(f"a closing line is {len(line)} columns long: {line!r}")

    # Answers saved by a Windows editor (a byte-order mark, CR LF line ends) are the same answers.
    clean = os.path.join(scratch, "clean.txt")
    with open(clean, "wb") as f:
        f.write(b"".join(TYPED[:-1]))
    notepad = os.path.join(scratch, "notepad.txt")
    with open(notepad, "wb") as f:
        f.write(b"\xef\xbb\xbf" + b"".join(TYPED[:-1]).replace(b"\n", b"\r\n"))
    written = {}
    for name, path in (("clean", clean), ("notepad", notepad)):
        screen, status = make_run(build, scratch, [], flags, answers=path)
        coords = os.path.join(scratch, "coords.dat")
        written[name] = open(coords, "rb").read() if os.path.exists(coords) else None
        if status != 0 or b"Coordinates written to" not in screen:
            fail(f"make run ANSWERS= ({name}): wait status {status}, screen {screen[-300:]!r}")
    if not written["clean"] or written["notepad"] != written["clean"]:
        fail("make run ANSWERS= with a byte-order mark and CR LF writes another coordinate file")

    # Without a terminal the build says nothing of its progress, not even make run's own line.
    os.remove(os.path.join(build, "CMakeFiles", "survey.dir", "src", "main.cpp.o"))
    with open(clean, "rb") as answers_in:
        done = subprocess.run(["/usr/bin/make", "--no-print-directory", "-C", source_dir, "run",
                               f"BUILD={build}", "JOBS=2", "CMAKE_FLAGS=" + " ".join(flags)],
                              stdin=answers_in, capture_output=True, env=environment(scratch),
                              timeout=600)
    if done.returncode != 0 or b"Building survey" in done.stdout + done.stderr or \
            b"Coordinates written to" not in done.stdout:
        fail(f"make run without a terminal: status {done.returncode}, {done.stdout[-300:]!r}, "
             f"{done.stderr[-300:]!r}")

    # A build that fails: the compiler's error, no progress, no program.
    open(os.path.join(tools, "broken"), "w").close()
    os.remove(os.path.join(build, "CMakeFiles", "survey.dir", "src", "main.cpp.o"))
    screen, status = make_run(build, scratch, [], flags)
    if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0:
        fail("make run with a failing build exits with 0")
    error_lines = [line for line in screen.split(b"\n") if BROKEN_MESSAGE.encode() in line]
    # What the terminal shows of a line: what follows the last carriage return in it.
    if not error_lines or not any(b"error: #error " + BROKEN_MESSAGE.encode() in
                                  line.rstrip(b"\r").split(b"\r")[-1] for line in error_lines):
        fail(f"make run with a failing build does not show the error on a line of its own: "
             f"{screen!r}")
    if PROGRESS.search(screen) or PROMPTS[0] in screen:
        fail(f"make run with a failing build shows progress or runs the program: {screen!r}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("make run builds survey-map too, keeps its build quiet, shows a failed build's errors and "
      "ends with short lines")
