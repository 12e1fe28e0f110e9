#!/usr/bin/env python3
"""ctest ... --output-junit JUNIT | ctest_summary.py JUNIT

Passes ctest's output through without the lines of tests that start, pass or are
skipped, so that a passing run shows only its summary and a failing one each failure
with its output. The list of tests that did not run gets each one's reason, taken from
the test's output in ctest's JUnit file (GoogleTest's skip message, or the last line a
script printed before it skipped).
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

QUIET = [
    re.compile(r"^\s*Start\s+\d+: "),
    re.compile(r"^\s*\d+/\d+ Test\s+#\d+: .*(\s|\*\*\*)(Passed|Skipped)\s+[\d.]+ sec\s*$"),
    re.compile(r"^Internal ctest changing into directory: "),
]
NOT_RUN_HEADING = "The following tests did not run:"
NOT_RUN_ENTRY = re.compile(r"^\s+\d+ - (.*) \((Skipped|Disabled|Not Run)\)\s*$")


def skip_reason(output):
    """The message of a GoogleTest skip (the lines after "FILE:LINE: Skipped"), else
    the last line printed."""
    lines = [line.rstrip() for line in output.splitlines()]
    for index, line in enumerate(lines):
        if line.endswith(": Skipped"):
            message = []
            for following in lines[index + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                if following.strip():
                    message.append(following.strip())
            if message:
                return "; ".join(message)
    printed = [line.strip() for line in lines if line.strip()]
    return printed[-1] if printed else ""


def reasons_from(junit):
    reasons = {}
    try:
        tree = ElementTree.parse(junit)
    except (OSError, ElementTree.ParseError):
        return reasons
    for case in tree.getroot().iter("testcase"):
        if case.find("skipped") is not None:
            out = case.find("system-out")
            reasons[case.get("name")] = skip_reason(out.text if out is not None and out.text else "")
    return reasons


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    junit = sys.argv[1]
    # The closing part (from the list of tests that did not run on) waits for the end of
    # the run, when the JUnit file is written.
    tail = []
    for line in sys.stdin:
        if tail or line.rstrip("\n") == NOT_RUN_HEADING:
            tail.append(line)
        elif not any(pattern.search(line) for pattern in QUIET):
            sys.stdout.write(line)
            sys.stdout.flush()
    reasons = reasons_from(junit) if tail else {}
    for line in tail:
        entry = NOT_RUN_ENTRY.match(line)
        if entry and reasons.get(entry.group(1)):
            line = line.rstrip("\n") + ": " + reasons[entry.group(1)] + "\n"
        sys.stdout.write(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
