#!/usr/bin/env python3
"""message_files_test.py — the two message files made from one table: this build's coord.err and
the Windows zips' one (make_message_file --windows) speak each of its own system.

    message_files_test.py TABLE COORD_ERR WINDOWS_COORD_ERR

- Every message of the table is in both files, within its record (at most 146 bytes and a NUL).
- A message with a Windows wording has that wording in the Windows file and its own in the other;
  every other record is the same in both.
- No message of the Windows file speaks of what Windows has not (FIFOs, sockets, other users'
  files, TMPDIR, /tmp); the one for error 137 names the folder c:\\temp, a folder in the file's
  place, another program holding the file and a standard input that is missing.
"""
import re
import sys

RECORD = 152
TEXT = 147  # bytes 0 to 146, ended by a NUL

table_path, posix_path, windows_path = sys.argv[1:4]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def unquoted(text):
    """A table text with its escapes \\" \\\\ and \\xHH."""
    return re.sub(r'\\(["\\]|x[0-9A-Fa-f]{2})',
                  lambda m: m.group(1) if len(m.group(1)) == 1 else chr(int(m.group(1)[1:], 16)),
                  text).encode("latin-1")


own, windows = {}, {}
for line in open(table_path, encoding="latin-1"):
    found = re.match(r'(message|windows) (\d+) (?:\S+ \S+ )?"(.*)"\s*$', line)
    if found:
        (own if found.group(1) == "message" else windows)[int(found.group(2))] = \
            unquoted(found.group(3))
if not windows:
    fail("the table gives no Windows wording")

posix = open(posix_path, "rb").read()
win = open(windows_path, "rb").read()
if len(posix) != len(win) or len(posix) % RECORD:
    fail(f"the files are {len(posix)} and {len(win)} bytes, not the same count of whole records")


def text_of(data, number):
    record = data[(number - 1) * RECORD:number * RECORD]
    if b"\0" not in record[:TEXT]:
        fail(f"error {number}: the text fills its record with no NUL")
    return record[:TEXT].split(b"\0")[0]


for number, text in own.items():
    want_windows = windows.get(number, text)
    if text_of(posix, number) != text:
        fail(f"error {number}: coord.err says {text_of(posix, number)!r}, not {text!r}")
    if text_of(win, number) != want_windows:
        fail(f"error {number}: the Windows file says {text_of(win, number)!r}, not {want_windows!r}")
for number in range(1, len(win) // RECORD + 1):
    if number not in windows and \
            win[(number - 1) * RECORD:number * RECORD] != posix[(number - 1) * RECORD:number * RECORD]:
        fail(f"record {number - 1} differs between the files, though it has no Windows wording")

for number in own:
    text = text_of(win, number).decode("latin-1")
    for unix in ("FIFO", "socket", "another user", "TMPDIR", "/tmp"):
        if unix in text:
            fail(f"error {number}: the Windows file speaks of {unix!r}: {text}")
cannot_open = text_of(win, 137).decode("latin-1")
for cause in ("c:\\temp", "a folder or another program", "another program", "standard input"):
    if cause not in cannot_open:
        fail(f"error 137 in the Windows file does not name {cause!r}: {cannot_open}")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print(f"{len(own)} messages in both files, {len(windows)} of them worded for Windows")
