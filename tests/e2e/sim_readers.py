#!/usr/bin/env python3
"""The simulation's value change dumps in real readers.

    sim_readers.py CORVANE EXAMPLE sigrok    sigrok-cli imports Corvane-sim.vcd and its
                                             UART decoder, on the TX pin at the baud rate,
                                             gives the bytes of the .sim_tx line
    sim_readers.py CORVANE EXAMPLE gtkwave   GTKWave's vcd2fst converts both dumps without
                                             a word, and fst2vcd gives back their changes

EXAMPLE is examples/pio_uart_sim.bas, which sends its .sim_tx bytes on GP0, a bit every
shortest high or low time. The sigrok check runs it as it is (no .frequency: a time unit of
1 ns a cycle) and with four bytes at 1 MHz. Exits 77 when the reader is not installed.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
STAND_IN = "#!/bin/sh\n# A stand-in for the host's interpreter, which the check run does not need.\n" + "#" * 60 + "\nexit 0\n"


def simulate(corvane, source, work):
    """Runs the PIOCHECK of source in a fresh host folder; the data folder."""
    host = os.path.join(work, "host")
    os.makedirs(os.path.join(host, "DATA"))
    open(os.path.join(host, "portable.inf"), "w").close()
    for name in ("Tiller", "Halyard"):
        with open(os.path.join(host, name), "w") as standin:
            standin.write(STAND_IN)
        os.chmod(os.path.join(host, name), 0o755)
    path = os.path.join(work, "source.bas")
    with open(path, "w", newline="\r\n") as text:
        text.write(source)
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "CORVANE_UI": "console"}
    run = subprocess.run([corvane, path, host + "/", "PIOCHECK"], env=env, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60)
    if run.returncode != 0:
        sys.exit(f"corvane ended with {run.returncode}: {run.stderr}{run.stdout}")
    return os.path.join(host, "DATA")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def sim_tx_bytes(source):
    return [int(word, 0) for line in source.splitlines() if line.strip().startswith(".sim_tx")
            for word in line.split()[1:]]


def decoded_bytes(dump, baud):
    """The bytes sigrok's UART decoder reads on GP0."""
    run = subprocess.run(["sigrok-cli", "-I", "vcd", "-i", dump, "-P", f"uart:rx=GP0:baudrate={baud}",
                          "-A", "uart=rx-data"], capture_output=True, text=True, timeout=120)
    if run.returncode != 0 or run.stderr.strip():
        fail(f"sigrok-cli: {run.returncode} {run.stderr}")
    return [int(found, 16) for found in re.findall(r"^uart-1: ([0-9A-Fa-f]{2})$", run.stdout, re.M)]


def check_sigrok(corvane, example):
    if not shutil.which("sigrok-cli"):
        print("sigrok-cli is not installed (Debian: sigrok-cli); skipped")
        return SKIP
    with open(example) as text:
        source = text.read()
    several = source.replace("#PIOSIM 96", "#PIOSIM 400").replace(".sim_tx 0x55", ".frequency 1000000\n.sim_tx 0x48 0x69 0x21 0x0A")
    for name, text in (("the example", source), ("four bytes at 1 MHz", several)):
        with tempfile.TemporaryDirectory() as work:
            data = simulate(corvane, text, work)
            with open(os.path.join(data, "Corvane-sim.json")) as trace:
                machine = json.load(trace)["machines"][0]
            gpio = machine["timing"]["gpios"]["GPIO0"]
            bit_cycles = min(gpio["high"][0], gpio["low"][0])
            # sigrok samples at the rate of the dump's time unit, 1 ns here.
            ns_per_cycle = 1e9 / machine["frequency"] if machine["frequency"] else 1
            baud = round(1e9 / (bit_cycles * ns_per_cycle))
            got, want = decoded_bytes(os.path.join(data, "Corvane-sim.vcd"), baud), sim_tx_bytes(text)
            if got != want:
                fail(f"{name}: the UART decoder read {got}, the .sim_tx line has {want}")
            print(f"{name}: {len(got)} bytes decoded at {baud} baud, as sent")
    return 0


def changes_of(text):
    """{variable path: [(time, value)]} of a dump, vectors as numbers."""
    words = text.split()
    scopes, names, changes, time, i = [], {}, {}, 0, 0
    while i < len(words):
        word = words[i]
        if word == "$scope":
            scopes.append(words[i + 2])
            i += 4
        elif word == "$upscope":
            scopes.pop()
            i += 2
        elif word == "$var":
            names[words[i + 3]] = ".".join(scopes + [words[i + 4]])
            i += 6 if words[i + 5] == "$end" else 7  # "name [msb:lsb] $end" in fst2vcd's
        elif word in ("$comment", "$timescale", "$date", "$version"):
            i = words.index("$end", i) + 1
        elif word.startswith("#"):
            time = int(word[1:])
            i += 1
        elif word.startswith("b"):
            changes.setdefault(names[words[i + 1]], []).append((time, int(word[1:], 2)))
            i += 2
        elif word[0] in "01zx" and word[1:] in names:
            changes.setdefault(names[word[1:]], []).append((time, word[0]))
            i += 1
        else:
            i += 1
    # A converter may repeat an unchanged value; what counts is where a value changes.
    return {name: [c for k, c in enumerate(cs) if k == 0 or c[1] != cs[k - 1][1]] for name, cs in changes.items()}


def check_gtkwave(corvane, example):
    if not (shutil.which("vcd2fst") and shutil.which("fst2vcd")):
        print("vcd2fst is not installed (Debian: gtkwave); skipped")
        return SKIP
    with open(example) as text:
        source = text.read()
    with tempfile.TemporaryDirectory() as work:
        data = simulate(corvane, source, work)
        with open(os.path.join(data, "Corvane-sim.json")) as trace:
            pcs = json.load(trace)["machines"][0]["pc"]
        for name in ("Corvane-sim.vcd", "Corvane-sim-state.vcd"):
            dump, fst = os.path.join(data, name), os.path.join(work, name + ".fst")
            run = subprocess.run(["vcd2fst", dump, fst], capture_output=True, text=True, timeout=60)
            if run.returncode != 0 or run.stdout.strip() or run.stderr.strip():
                fail(f"vcd2fst {name}: {run.returncode} {run.stdout}{run.stderr}")
            back = subprocess.run(["fst2vcd", fst], capture_output=True, text=True, timeout=60)
            with open(dump) as text:
                written = changes_of(text.read())
            if back.returncode != 0 or changes_of(back.stdout) != written:
                fail(f"{name}: the changes read back from the FST differ from those written")
            print(f"{name}: converted, {sum(len(c) for c in written.values())} changes of {len(written)} variables read back")
        pc = [value for _, value in written["PIO0.SM0.PC"]]
        if pc != [p for k, p in enumerate(pcs) if k == 0 or p != pcs[k - 1]]:
            fail("the PC of the state dump is not that of the trace")
    return 0


def main():
    corvane, example, reader = sys.argv[1:4]
    sys.exit({"sigrok": check_sigrok, "gtkwave": check_gtkwave}[reader](corvane, example))


if __name__ == "__main__":
    main()
