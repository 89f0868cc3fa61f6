#!/usr/bin/env python3
"""Runs the native program at a pseudo-terminal, typing each line only when the program waits
for one, as a person at a terminal does, and prints what the terminal received (the program's
output and the echo of what was typed).

usage: terminal_session.py PROGRAM DIRECTORY KEYS_FILE
KEYS_FILE holds the keystrokes, one typed line per line of the file (without its line end); the
Enter key ends each, except a line that ends in Ctrl-D (the end-of-input key). DIRECTORY is the working directory and TMPDIR. The transcript goes to
standard output, and the program's exit status is this script's."""
import os
import pty
import select
import sys
import time


def waits_for_input(pid):
    """Whether the program sleeps in a read of its standard input."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == 0


def sleeps(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def main():
    program, directory, keys_file = sys.argv[1:4]
    with open(keys_file, "rb") as f:
        lines = [line if line.endswith(b"\x04") else line + b"\r"
                 for line in f.read().split(b"\n")[:-1]]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.environ["TMPDIR"] = directory
        os.execv(program, [program])
    transcript = b""
    typed_at = -1  # the program's sleep count when the last line was typed
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.01)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not data:
                break
            transcript += data
            continue
        if lines and waits_for_input(pid) and sleeps(pid) > typed_at:
            typed_at = sleeps(pid)
            os.write(fd, lines.pop(0))
    _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(transcript)
    sys.exit(os.waitstatus_to_exitcode(status))


main()
