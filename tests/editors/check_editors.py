#!/usr/bin/env python3
"""check_editors.py CORVANE EDITORS: the editor set-ups of EDITORS read corvane's errors.

Runs each VS Code task of EDITORS/vscode/tasks.json as VS Code would (its command replaced
by CORVANE, its variables filled in) on a source with PIO errors and a missing include,
and checks that the task's problem matcher and the errorformat of EDITORS/vim/corvane.vim
find exactly the error lines, each with its file and line, and nothing else.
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


def vim_pattern(errorformat):
    """The errorformat's first pattern as a regular expression, and whether a line that
    matches none of its patterns is dropped (a final %-G%.%#)."""
    patterns = re.split(r"(?<!\\),", errorformat)
    tokens = {"%f": r"(?P<file>.+?)", "%l": r"(?P<line>\d+)", "%t": r"(?P<type>.)", "%m": r"(?P<message>.*)"}
    regex, i, first = "", 0, patterns[0]
    while i < len(first):
        if first[i:i + 2] in tokens:
            regex += tokens[first[i:i + 2]]
            i += 2
        elif first[i] == "\\":
            regex += re.escape(first[i + 1])
            i += 2
        else:
            regex += re.escape(first[i])
            i += 1
    return re.compile("^" + regex + "$"), patterns[1:] == ["%-G%.%#"]


def matches(pattern, lines, file_group, line_group):
    found = []
    for text in lines:
        m = pattern.match(text)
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
    vim_regex, drops_the_rest = vim_pattern(errorformat)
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
            cases = [("PIO errors", SOURCE, PIO_ERRORS, 2),
                     ("missing include", SOURCE[:1] + ["#INCLUDE none.inc"] + SOURCE[1:], [MISSING_INCLUDE], 1)]
            for name, lines, expected, status in cases:
                source.write_text("\n".join(lines) + "\n")
                result = run_task(task, corvane, source, host)
                if result.returncode != status:
                    fail(f"{label}, {name}: status {result.returncode}, expected {status}\n{result.stderr}")
                if name == "missing include":
                    expected = [(MISSING_INCLUDE[0], "included file " + str(root / "none.inc") + " not found")]
                everything = result.stderr.splitlines() + result.stdout.splitlines()
                found = matches(matcher, everything, pattern["file"], pattern["line"])
                check_found(f"{label}, {name}, problem matcher", found, source, expected)
                for m in (matcher.match(t) for t in everything):
                    if m and m.group(pattern["severity"]) != "error":
                        fail(f"{label}, {name}: severity {m.group(pattern['severity'])}")
                found = matches(vim_regex, everything, "file", "line")
                check_found(f"{label}, {name}, vim errorformat", found, source, expected)
    print("check_editors: every task and the errorformat find the errors")


if __name__ == "__main__":
    main()
