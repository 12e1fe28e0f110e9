#!/usr/bin/env python3
"""check_cases.py [--timeout S] [--jobs N] [--ignore-status] [--keep] [-v]
                  [--skip-same-as FOLDER] BINARY FOLDER...

Runs BINARY on every PIO conformance case (CASE.bas with CASE.expect.json) of the folders,
each in a sandbox of its own: a host folder with portable.inf, DATA/ and stand-in targets
that do nothing, a source folder with a copy of the case, and its own HOME, XDG_DATA_HOME
and working folder; then

    BINARY SANDBOX/src/CASE.bas SANDBOX/host/ Halyard      (CORVANE_UI=console)

and compares what the case expects (README.md beside this script lists the keys): the
words of every program at their addresses, and no word at an address that no program
owns; the register fields the case states, read from the PIO INIT MACHINE line of the
program's machine, in the layout of the case's chip, and the origin; the exit status;
the lines that must carry an error, and no other. Prints a FAIL line for each failing
case, and "N passed, M failed"; exit status 0 when every case passed.

--skip-same-as FOLDER leaves out the cases that FOLDER holds byte for byte alike, so that
only the cases a newer set of cases gained (or changed) are run.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

STAND_IN = "#!/bin/sh\n# A stand-in target of the conformance check: it does nothing." + " " * 64 + "\nexit 0\n"
WORD_LINE = re.compile(r"^PIO PROGRAM LINE (\d+),&h([0-9A-Fa-f]+),&h([0-9A-Fa-f]+)", re.M)
INIT_LINE = re.compile(r"^PIO INIT MACHINE (\d+),(\d+),(-?\d+),&H([0-9A-F]+),&H([0-9A-F]+),&H([0-9A-F]+),&H([0-9A-F]+)",
                       re.M)
# The cases run in threads, and print() writes a line's text and its end apart: one
# line at a time, or two threads' lines run together.
PRINTING = threading.Lock()
ERROR_LINE = re.compile(r"^.*:(\d+): error: (.*)$", re.M)

# The fields a case may state: (register, high bit, low bit), per chip.
COMMON_FIELDS = {
    "SIDESET_COUNT": ("pinctrl", 31, 29), "SET_COUNT": ("pinctrl", 28, 26), "OUT_COUNT": ("pinctrl", 25, 20),
    "IN_BASE": ("pinctrl", 19, 15), "SIDESET_BASE": ("pinctrl", 14, 10), "SET_BASE": ("pinctrl", 9, 5),
    "OUT_BASE": ("pinctrl", 4, 0),
    "SIDE_EN": ("execctrl", 30, 30), "SIDE_PINDIR": ("execctrl", 29, 29), "JMP_PIN": ("execctrl", 28, 24),
    "OUT_EN_SEL": ("execctrl", 23, 19), "INLINE_OUT_EN": ("execctrl", 18, 18), "OUT_STICKY": ("execctrl", 17, 17),
    "WRAP_TOP": ("execctrl", 16, 12), "WRAP_BOTTOM": ("execctrl", 11, 7),
    "FJOIN_RX": ("shiftctrl", 31, 31), "FJOIN_TX": ("shiftctrl", 30, 30), "PULL_THRESH": ("shiftctrl", 29, 25),
    "PUSH_THRESH": ("shiftctrl", 24, 20), "OUT_SHIFTDIR": ("shiftctrl", 19, 19), "IN_SHIFTDIR": ("shiftctrl", 18, 18),
    "AUTOPULL": ("shiftctrl", 17, 17), "AUTOPUSH": ("shiftctrl", 16, 16),
}
CHIP_FIELDS = {
    "rp2040": {"STATUS_SEL": ("execctrl", 4, 4), "STATUS_N": ("execctrl", 3, 0)},
    "rp2350": {"STATUS_SEL": ("execctrl", 6, 5), "STATUS_N": ("execctrl", 4, 0), "FJOIN_RX_PUT": ("shiftctrl", 15, 15),
               "FJOIN_RX_GET": ("shiftctrl", 14, 14), "IN_COUNT": ("shiftctrl", 4, 0)},
}


def field(value, high, low):
    return (value >> low) & ((1 << (high - low + 1)) - 1)


def cases_of(folders, skip_same_as):
    """(folder, name) of every case, in name order within each folder."""
    for folder in folders:
        for expect in sorted(folder.glob("*.expect.json")):
            name = expect.name[: -len(".expect.json")]
            twin = skip_same_as / expect.name if skip_same_as else None
            if twin and twin.exists() and twin.read_bytes() == expect.read_bytes() and \
                    (skip_same_as / (name + ".bas")).read_bytes() == (folder / (name + ".bas")).read_bytes():
                continue
            yield folder, name


def make_stand_in():
    """The stand-in target, written once before the cases run in threads: a file written
    while another thread starts a process is open in that process for a moment, and a
    run that then starts the file would find it busy. Each sandbox links to it."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="pio-cases-"))
    stand_in = folder / "stand-in"
    stand_in.write_text(STAND_IN)
    stand_in.chmod(0o755)
    return stand_in


def place_stand_in(stand_in, target):
    try:
        os.link(stand_in, target)
    except OSError:
        shutil.copy(stand_in, target)


def run_case(binary, folder, name, timeout, keep, stand_in):
    """-> (status, stderr, output text), or a failure text."""
    sandbox = pathlib.Path(tempfile.mkdtemp(prefix="pio-case-"))
    try:
        host, src, home = sandbox / "host", sandbox / "src", sandbox / "home"
        (host / "DATA").mkdir(parents=True)
        src.mkdir()
        home.mkdir()
        (host / "portable.inf").write_text("portable\n")
        for target in ("Halyard", "Tiller"):
            place_stand_in(stand_in, host / target)
        shutil.copy(folder / (name + ".bas"), src)
        env = dict(os.environ, CORVANE_UI="console", HOME=str(home), XDG_DATA_HOME=str(home / "data"))
        env.pop("DISPLAY", None)
        try:
            done = subprocess.run([str(binary), str(src / (name + ".bas")), str(host) + "/", "Halyard"], cwd=sandbox,
                                  env=env, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return "no result within %s s" % timeout
        output = src / (name + "_x.bas")
        text = output.read_text(encoding="utf-8", errors="replace") if output.exists() else None
        return done.returncode, done.stderr.decode("utf-8", "replace"), text
    finally:
        if keep:
            with PRINTING:
                print("     sandbox kept: %s" % sandbox, flush=True)
        else:
            shutil.rmtree(sandbox, ignore_errors=True)


def word_faults(expect, text):
    faults = []
    words = {(int(p), int(a, 16)): int(w, 16) for p, a, w in WORD_LINE.findall(text)}
    owned = set()
    for program in expect.get("programs", []):
        for offset, hexword in enumerate(program["words"]):
            at = (program["pio"], program["start"] + offset)
            owned.add(at)
            if at not in words:
                faults.append("%s: no word at PIO %d address %d" % (program["program"], *at))
            elif words[at] != int(hexword, 16):
                faults.append("%s: PIO %d address %d is %04X, expected %s" % (program["program"], *at, words[at],
                                                                             hexword.upper()))
    faults += ["a word at PIO %d address %d, which no program owns" % at for at in sorted(set(words) - owned)]
    return faults


def register_faults(expect, text, chip):
    faults = []
    inits = {}
    for pio, sm, _freq, pinctrl, execctrl, shiftctrl, origin in INIT_LINE.findall(text):
        inits[(int(pio), int(sm))] = {"pinctrl": int(pinctrl, 16), "execctrl": int(execctrl, 16),
                                      "shiftctrl": int(shiftctrl, 16), "origin": int(origin, 16)}
    fields = dict(COMMON_FIELDS, **CHIP_FIELDS[chip])
    for program in expect.get("programs", []):
        init = inits.get((program["pio"], program["sm"]))
        if init is None:
            faults.append("%s: no PIO INIT MACHINE %d,%d" % (program["program"], program["pio"], program["sm"]))
            continue
        if "origin" in program and init["origin"] != program["origin"]:
            faults.append("%s: origin %d, expected %d" % (program["program"], init["origin"], program["origin"]))
        for name, expected in program.get("registers", {}).items():
            if name not in fields:
                faults.append("%s: the case states %s, which the %s has not" % (program["program"], name, chip))
                continue
            register, high, low = fields[name]
            got = field(init[register], high, low)
            if got != expected:
                faults.append("%s: %s %d, expected %d" % (program["program"], name, got, expected))
    return faults


def error_faults(expect, stderr):
    reported = {}
    for line, message in ERROR_LINE.findall(stderr):
        reported.setdefault(int(line), []).append(message)
    faults = []
    wanted = expect.get("errors", [])
    for error in wanted:
        messages = reported.get(error["line"], [])
        if not messages:
            faults.append("no error on line %d" % error["line"])
        elif "text" in error and not any(error["text"].lower() in m.lower() for m in messages):
            faults.append("line %d: no error says %r (%s)" % (error["line"], error["text"], "; ".join(messages)))
    allowed = expect.get("other_errors_allowed")
    for line, messages in sorted(reported.items()):
        if any(e["line"] == line for e in wanted) or allowed is True:
            continue
        if allowed and allowed[0] <= line <= allowed[1]:
            continue
        faults.append("an error on line %d: %s" % (line, "; ".join(messages)))
    return faults


def check_case(binary, folder, name, args, stand_in):
    expect = json.loads((folder / (name + ".expect.json")).read_text(encoding="utf-8"))
    chip = expect.get("chip", "rp2040")
    result = run_case(binary, folder, name, args.timeout, args.keep, stand_in)
    if isinstance(result, str):
        return [result]
    status, stderr, text = result
    faults = []
    expected_status = expect.get("exit_status", 0)
    if not args.ignore_status and status != expected_status:
        faults.append("exit status %d, expected %d: %s" % (status, expected_status, " ".join(stderr.split())[:400]))
    if expect.get("programs"):
        if text is None:
            return faults + ["no output file"]
        faults += word_faults(expect, text) + register_faults(expect, text, chip)
    return faults + error_faults(expect, stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("folders", nargs="+", type=pathlib.Path)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="cases run at once")
    parser.add_argument("--ignore-status", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--skip-same-as", type=pathlib.Path)
    parser.add_argument("-v", action="store_true", dest="verbose")
    args = parser.parse_args()
    binary = pathlib.Path(args.binary).resolve()
    cases = list(cases_of(args.folders, args.skip_same_as))
    stand_in = make_stand_in()
    try:
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = list(pool.map(lambda case: (case, check_case(binary, case[0], case[1], args, stand_in)), cases))
    finally:
        shutil.rmtree(stand_in.parent, ignore_errors=True)
    failed = 0
    for (folder, name), faults in results:
        if faults:
            failed += 1
            print("FAIL %s: %s" % (name, faults[0]))
            for fault in faults[1:]:
                print("     " + fault)
        elif args.verbose:
            print("ok   %s" % name)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
