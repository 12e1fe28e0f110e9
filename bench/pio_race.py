#!/usr/bin/env python3
"""Races corvane against pioasm, the SDK's assembler, on many PIO programs.

    bench/pio_race.py [--programs N...] [--runs R] [--corvane PATH] [--pioasm PATH]
                      [--work FOLDER] [--markdown FILE]

For each N (default 2000 and 20000) it writes N programs of 21 instructions (labels,
side-set, delays, defines, the SDK's syntax), as one .pio file for pioasm and as an
MMBasic source with one program per PIO block (#PASMCFG pioasm), over PIO 0 and 1 and
machines 0 to 3, each machine with one kind of side-set. It checks that both give the
same words, then times `corvane SOURCE HOST/ PIOCHECK` and `pioasm -o c-sdk` in
alternated rounds and prints the medians, the time per program and the ratio. Without
pioasm (its path, or ../shared/tools/build-pioasm) it times corvane alone: per program
and per output byte. --markdown FILE writes the table between the race's markers.
Standard library only.
"""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
START, END = "<!-- pio race: written by bench/pio_race.py -->", "<!-- end of pio race -->"
INSTRUCTIONS_PER_PROGRAM = 21
# The side-set of each machine: (directive, data bits, optional).
SIDE_SETS = [("", 0, False), (".side_set 1 opt", 1, True), (".side_set 2", 2, False), (".side_set 1", 1, False)]
HOST_STUB = "#!/bin/sh\n# A stand-in target of the race: it does nothing." + " " * 80 + "\nexit 0\n"


def instruction(rng, index, labels, side):
    """One instruction of a program, in the SDK's syntax, with its side value and delay."""
    _, bits, optional = side
    kinds = ["set pins, {v}", "set x, {v}", "mov y, x", "mov pins, ~null", "out pins, {b}", "in pins, {b}",
             "jmp x-- {l}", "jmp !osre {l}", "jmp {l}", "wait 1 gpio {g}", "irq set {i}", "push iffull noblock",
             "pull ifempty", "nop", "set y, (T + {v})", "mov isr, ::osr"]
    text = rng.choice(kinds).format(v=rng.randint(0, 15), b=rng.randint(1, 32), l=rng.choice(labels),
                                    g=rng.randint(0, 31), i=rng.randint(0, 7))
    if bits and (not optional or rng.random() < 0.5):
        text += " side %s" % (bin(rng.randint(0, (1 << bits) - 1)))
    largest_delay = (1 << (5 - bits - optional)) - 1
    if largest_delay and rng.random() < 0.4:
        text += " [%s]" % rng.choice([str(rng.randint(0, largest_delay)), "T - 1" if largest_delay >= 3 else "0"])
    return text


def program(rng, k, side):
    labels = ["top%d" % k, "mid%d" % k, "end%d" % k]
    lines = [".program race%d" % k]
    if side[0]:
        lines.append(side[0])
    lines += [".define T %d" % rng.randint(1, 3), ".wrap_target"]
    at = {0: labels[0], 10: labels[1], 20: labels[2]}
    for i in range(INSTRUCTIONS_PER_PROGRAM):
        if i in at:
            lines.append(("public " if i == 0 else "") + at[i] + ":")
        lines.append("    " + instruction(rng, i, labels, side) + ("  ; step %d" % i if i % 5 == 0 else ""))
    lines.append(".wrap")
    return lines


def write_inputs(folder, count, seed=31):
    """race{count}.pio and race{count}.bas, and the (pio, sm) of each program."""
    rng = random.Random(seed + count)
    pio_lines, bas_lines, places = [], ["'target COM1", "#PASMCFG pioasm"], []
    for k in range(count):
        pio, sm = (k // 4) % 2, k % 4
        lines = program(rng, k, SIDE_SETS[sm])
        pio_lines += lines + [""]
        bas_lines += ["#PIOSTART", ".pio %d" % pio, ".sm %d" % sm] + lines + ["#PIOEND"]
        places.append((pio, sm))
    bas_lines.append("PRINT \"done\"")
    with open(os.path.join(folder, "race%d.pio" % count), "w") as out:
        out.write("\n".join(pio_lines) + "\n")
    with open(os.path.join(folder, "race%d.bas" % count), "w", newline="") as out:
        out.write("\r\n".join(bas_lines) + "\r\n")
    return places


def make_host(folder):
    host = os.path.join(folder, "host")
    os.makedirs(os.path.join(host, "DATA"), exist_ok=True)
    open(os.path.join(host, "portable.inf"), "w").close()
    for name in ("Halyard", "Tiller"):
        with open(os.path.join(host, name), "w") as out:
            out.write(HOST_STUB)
        os.chmod(os.path.join(host, name), 0o755)
    return host + "/"


def corvane_command(corvane, folder, count, host):
    return [corvane, os.path.join(folder, "race%d.bas" % count), host, "PIOCHECK"]


def pioasm_command(pioasm, folder, count):
    return [pioasm, "-o", "c-sdk", os.path.join(folder, "race%d.pio" % count), os.path.join(folder, "race.h")]


def run(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def words_agree(folder, count):
    """Corvane's words per block against pioasm's per program: the first mismatch, or None."""
    with open(os.path.join(folder, "race%d_x.bas" % count), encoding="utf-8") as f:
        ours = re.findall(r"^PIO PROGRAM LINE \d,&h([0-9A-F]{2}),&h([0-9A-F]{4})", f.read(), re.M)
    with open(os.path.join(folder, "race.h")) as f:
        header = f.read()
    theirs = [w for block in re.findall(r"_program_instructions\[\] = \{(.*?)\};", header, re.S)
              for w in re.findall(r"0x([0-9a-f]{4})", block)]
    ours = [w for _, w in ours]
    if len(ours) != len(theirs):
        return "%d words here, %d from pioasm" % (len(ours), len(theirs))
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a.lower() != b.lower():
            return "word %d: %s here, %s from pioasm" % (i, a, b)
    return None


def find_pioasm(given):
    if given:
        return given
    builder = os.path.join(ROOT, "..", "shared", "tools", "build-pioasm")
    if os.path.exists(builder):
        done = subprocess.run(["bash", builder], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.strip()
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--programs", type=int, nargs="+", default=[2000, 20000])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--corvane", default=os.path.join(ROOT, "build-bench", "corvane"))
    parser.add_argument("--pioasm")
    parser.add_argument("--work")
    parser.add_argument("--markdown")
    args = parser.parse_args()
    corvane = os.path.abspath(args.corvane)
    pioasm = find_pioasm(args.pioasm)
    work = args.work or tempfile.mkdtemp(prefix="pio-race-")
    env = dict(os.environ, CORVANE_UI="console")
    env.pop("DISPLAY", None)
    rows = []
    try:
        host = make_host(work)
        for count in args.programs:
            write_inputs(work, count)
            mine = corvane_command(corvane, work, count, host)
            theirs = pioasm_command(pioasm, work, count) if pioasm else None
            run(mine, env)
            if theirs:
                run(theirs, env)
                mismatch = words_agree(work, count)
                if mismatch:
                    print("pio_race: the words differ for %d programs: %s" % (count, mismatch), file=sys.stderr)
                    return 1
            times, peer = [], []
            for _ in range(args.runs):
                times.append(run(mine, env))
                if theirs:
                    peer.append(run(theirs, env))
            ours = statistics.median(times)
            output = os.path.getsize(os.path.join(work, "race%d_x.bas" % count))
            row = {"programs": count, "corvane": ours, "bytes": output}
            if peer:
                row["pioasm"] = statistics.median(peer)
            rows.append(row)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    lines = ["| programs | corvane PIOCHECK | per program | pioasm -o c-sdk | per program | ratio |",
             "|---|---|---|---|---|---|"]
    for row in rows:
        n = row["programs"]
        if "pioasm" in row:
            lines.append("| %d | %.3f s | %.0f us | %.3f s | %.0f us | %.2f |" % (
                n, row["corvane"], row["corvane"] / n * 1e6, row["pioasm"], row["pioasm"] / n * 1e6,
                row["corvane"] / row["pioasm"]))
        else:
            lines.append("| %d | %.3f s | %.0f us (%.1f ns per output byte) | no pioasm | | |" % (
                n, row["corvane"], row["corvane"] / n * 1e6, row["corvane"] / row["bytes"] * 1e9))
    if not pioasm:
        print("pio_race: pioasm is not at hand: corvane alone is timed")
    print("\n".join(lines))
    if args.markdown:
        with open(args.markdown) as f:
            text = f.read()
        block = START + "\n" + "\n".join(lines) + "\n" + END
        if START in text:
            text = text[:text.index(START)] + block + text[text.index(END) + len(END):]
        else:
            text += "\n" + block + "\n"
        with open(args.markdown, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
