#!/usr/bin/env python3
"""skipped_tests.py — after ctest: each test of the run that was skipped, with the reason it gave,
so that a summary listing skipped tests also says why. Prints nothing when none was skipped.

    skipped_tests.py JUNIT_REPORT

The report is ctest's --output-junit file. The reason is a GoogleTest skip message, otherwise the
last line the test printed, otherwise what ctest noted (the skip return code).
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def reason(case):
    output = (case.findtext("system-out") or "").splitlines()
    marks = [i for i, line in enumerate(output) if line.endswith(": Skipped")]
    if marks:
        said = []
        for line in output[marks[0] + 1:]:
            if line.startswith("[  SKIPPED ]"):
                break
            said.append(line.strip())
        if said:
            return " ".join(said)
    printed = [line.strip() for line in output if line.strip()]
    if printed:
        return printed[-1]
    skipped = case.find("skipped")
    return skipped.get("message", "") if skipped is not None else ""


def main():
    if len(sys.argv) != 2 or not os.path.exists(sys.argv[1]):
        return
    cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
    skipped = [case for case in cases if case.find("skipped") is not None]
    if skipped:
        print("Skipped, and why:")
    for case in skipped:
        print(f"  {case.get('name')}: {reason(case)}")


main()
