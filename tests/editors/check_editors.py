#!/usr/bin/env python3
"""check_editors.py CORVANE EDITORS: the editor set-ups of EDITORS read corvane's errors.

Runs each VS Code task of EDITORS/vscode/tasks.json as VS Code would (its command replaced
by CORVANE, its variables filled in) on a source with PIO errors, one with a missing
include and one with warnings, and checks that the task's problem matcher and the
errorformat of EDITORS/vim/corvane.vim find exactly the error and warning lines, each with
its file, line and kind, and nothing else.
"""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

# The source, and the errors on it: (line, start of the message).
SOURCE = [
    "'target COM3",
    "#PIOSTART",
    ".program blink",
    "set pins, 40",
    "loop:",
    "jmp nowhere",
    "wait 2 gpio 3",
    "#PIOEND",
    "PRINT \"done\"",
]
PIO_ERRORS = [(4, "set value out of range"), (6, "label not resolved nowhere"), (7, "WAIT syntax error")]
MISSING_INCLUDE = (2, "included file")
# A misspelt directive and a block comment never closed: warnings, status 0.
WARNINGS_SOURCE = ["'target COM3", "#INCLDUE x.inc", "PRINT 1", "/* the rest"]
WARNINGS = [(2, "unknown directive #INCLDUE (did you mean #INCLUDE?)"), (4, "block comment opened here")]


def fail(message):
    print("check_editors: " + message)
    sys.exit(1)


def make_host(root):
    host = root / "host"
    (host / "DATA").mkdir(parents=True)
    (host / "portable.inf").write_text("")
    for name in ("Tiller", "Halyard"):
        stand_in = host / name
        stand_in.write_text("#!/bin/sh\n# a stand-in target that does nothing" + " " * 100 + "\nexit 0\n")
        stand_in.chmod(0o755)
    return host


def run_task(task, corvane, source, host):
    """The task's process as VS Code starts it, with its environment added to ours."""
    values = {"${file}": str(source), "${config:corvane.hostFolder}": str(host) + "/"}
    args = [values.get(arg, arg) for arg in task["args"]]
    env = dict(os.environ, **task.get("options", {}).get("env", {}))
    env.pop("DISPLAY", None)
    result = subprocess.run([corvane] + args, env=env, cwd=source.parent, capture_output=True, text=True, timeout=60)
    return result


def vim_regex(pattern):
    """One errorformat pattern as a regular expression; %t takes the kind's first letter
    and the rest of the pattern the rest of its word."""
    tokens = {"%f": r"(?P<file>.+?)", "%l": r"(?P<line>\d+)", "%t": r"(?P<type>.)", "%m": r"(?P<message>.*)"}
    regex, i = "", 0
    while i < len(pattern):
        if pattern[i:i + 2] in tokens:
            regex += tokens[pattern[i:i + 2]]
            i += 2
        elif pattern[i] == "\\":
            regex += re.escape(pattern[i + 1])
            i += 2
        else:
            regex += re.escape(pattern[i])
            i += 1
    return re.compile("^" + regex + "$")


def vim_patterns(errorformat):
    """The errorformat's patterns as regular expressions, and whether a line that matches
    none of them is dropped (a final %-G%.%#)."""
    patterns = re.split(r"(?<!\\),", errorformat)
    return [vim_regex(p) for p in patterns[:-1]], patterns[-1] == "%-G%.%#"


def matches(patterns, lines, file_group, line_group):
    found = []
    for text in lines:
        m = next((m for m in (p.match(text) for p in patterns) if m), None)
        if m:
            found.append((m.group(file_group), int(m.group(line_group)), text))
    return found


def check_found(what, found, source, expected):
    if [(f, n) for f, n, _ in found] != [(str(source), line) for line, _ in expected]:
        fail(f"{what}: found {[(f, n) for f, n, _ in found]}, expected lines {[l for l, _ in expected]} of {source}")
    for (_, _, text), (_, start) in zip(found, expected):
        if start not in text:
            fail(f"{what}: {text!r} does not say {start!r}")


def main():
    corvane, editors = os.path.abspath(sys.argv[1]), pathlib.Path(sys.argv[2])
    tasks = json.loads((editors / "vscode" / "tasks.json").read_text())["tasks"]
    modes = sorted(task["args"][2] for task in tasks)
    if modes != ["Halyard", "PIOCHECK", "Tiller"]:
        fail(f"the tasks' modes are {modes}")
    vim_text = (editors / "vim" / "corvane.vim").read_text()
    errorformat = re.search(r"^setlocal errorformat=(.+)$", vim_text, re.M).group(1)
    vim_regexes, drops_the_rest = vim_patterns(errorformat)
    if not drops_the_rest:
        fail("the errorformat keeps lines that are no errors")

    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        host = make_host(root)
        source = root / "my prog.bas"
        for task in tasks:
            label = task["label"]
            if task["args"][0] != "${file}" or task["options"]["env"].get("CORVANE_UI") != "console":
                fail(f"{label}: not run on the open file with CORVANE_UI=console")
            pattern = task["problemMatcher"]["pattern"]
            matcher = re.compile(pattern["regexp"])
            cases = [("PIO errors", SOURCE, PIO_ERRORS, 2, "error"),
                     ("missing include", SOURCE[:1] + ["#INCLUDE none.inc"] + SOURCE[1:], [MISSING_INCLUDE], 1, "error"),
                     ("warnings", WARNINGS_SOURCE, WARNINGS, 0, "warning")]
            for name, lines, expected, status, kind in cases:
                source.write_text("\n".join(lines) + "\n")
                result = run_task(task, corvane, source, host)
                if result.returncode != status:
                    fail(f"{label}, {name}: status {result.returncode}, expected {status}\n{result.stderr}")
                if name == "missing include":
                    expected = [(MISSING_INCLUDE[0], "included file " + str(root / "none.inc") + " not found")]
                everything = result.stderr.splitlines() + result.stdout.splitlines()
                found = matches([matcher], everything, pattern["file"], pattern["line"])
                check_found(f"{label}, {name}, problem matcher", found, source, expected)
                for m in (matcher.match(t) for t in everything):
                    if m and m.group(pattern["severity"]) != kind:
                        fail(f"{label}, {name}: severity {m.group(pattern['severity'])}")
                found = matches(vim_regexes, everything, "file", "line")
                check_found(f"{label}, {name}, vim errorformat", found, source, expected)
                for m in (next((m for m in (p.match(t) for p in vim_regexes) if m), None) for t in everything):
                    if m and m.group("type") != kind[0]:
                        fail(f"{label}, {name}: vim type {m.group('type')}")
    print("check_editors: every task and the errorformat find the errors")


if __name__ == "__main__":
    main()
