#!/usr/bin/env python3
"""Runs the native program at a pseudo-terminal, typing each line only when the program waits
for one, as a person at a terminal does, and prints what the terminal received (the program's
output and the echo of what was typed).

usage: terminal_session.py PROGRAM DIRECTORY KEYS_FILE [STREAMS_FILE]
KEYS_FILE holds the keystrokes, one typed line per line of the file (without its line end); the
Enter key ends each, except a line that ends in Ctrl-D (the end-of-input key). DIRECTORY is the
working directory and TMPDIR. The terminal is a UTF-8 one (its line discipline erases a character
of several bytes whole). The transcript goes to standard output, and the program's exit status is
this script's. With STREAMS_FILE the program runs under strace, and that file gets what the
terminal's line discipline gave the program and what the program wrote, apart from the echo:
{"input": hex, "output": hex}."""
import json
import os
import pty
import re
import select
import sys
import termios
import time

STRACE_CALL = re.compile(rb'^(read|write)\((\d+), "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, \d+\) += +(-?\d+)')


def streams_of(trace_file):
    """The bytes read from standard input and written to standard output and error."""
    streams = {"input": b"", "output": b""}
    with open(trace_file, "rb") as f:
        for line in f:
            call = STRACE_CALL.match(line)
            if not call or int(call[4]) <= 0:
                continue
            data = bytes.fromhex(call[3].replace(b"\\x", b"").decode())[: int(call[4])]
            if call[1] == b"read" and call[2] == b"0":
                streams["input"] += data
            elif call[1] == b"write" and call[2] in (b"1", b"2"):
                streams["output"] += data
    return {name: data.hex() for name, data in streams.items()}


def program_pid(pid, traced):
    """The program's process: the one started, or the child of the strace started."""
    if not traced:
        return pid
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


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
    program, directory, keys_file = (os.path.abspath(a) for a in sys.argv[1:4])
    streams_file = sys.argv[4] if len(sys.argv) > 4 else None
    trace_file = os.path.join(directory, "strace.out")
    with open(keys_file, "rb") as f:
        lines = [line if line.endswith(b"\x04") else line + b"\r"
                 for line in f.read().split(b"\n")[:-1]]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.environ["TMPDIR"] = directory
        mode = termios.tcgetattr(0)
        mode[0] |= getattr(termios, "IUTF8", 0o40000)  # not named by every Python on Linux
        termios.tcsetattr(0, termios.TCSANOW, mode)
        if streams_file:
            os.execvp("strace", ["strace", "-qq", "-e", "trace=read,write", "-xx", "-s", "1000000",
                                 "-o", trace_file, program])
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
        reader = program_pid(pid, streams_file is not None)
        if lines and reader and waits_for_input(reader) and sleeps(reader) > typed_at:
            typed_at = sleeps(reader)
            os.write(fd, lines.pop(0))
    _, status = os.waitpid(pid, 0)
    if streams_file:
        with open(streams_file, "w") as f:
            json.dump(streams_of(trace_file), f)
    sys.stdout.buffer.write(transcript)
    sys.exit(os.waitstatus_to_exitcode(status))


main()
