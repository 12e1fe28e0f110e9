#!/usr/bin/env python3
"""Times corvane against cat, a floor program, a hello world and cpp -P.

    bench/run.py [--runs N] [--memory-runs N] [--sizes N...] [--only PART...]
                 [--corvane PATH] [--floor PATH] [--hello PATH] [--work FOLDER]
                 [--markdown FILE] [--plot FILE] [--micro PATH...]

Writes the inputs with bench/generate.py, then, after a warm-up round, runs rounds in
which every command of every size runs once, in turn, and measures each process: wall
time, user and system time (wait4) and, in further rounds, peak resident memory
(/usr/bin/time -v, "Maximum resident set size"). The commands: corvane on the benchmark's
programs and on the shapes that each stress one part of the run, at 1,000 to 1,000,000
lines; the typical program at 300 to 10,000 lines; PIOCHECK of eight state machines with
#PIOSIM 100000 and without it; and the baselines cat, the floor (read, copy once, write a
temporary, rename it over the output), a hello world and cpp -P on a C twin. From the
micro-benchmarks it takes the times of simulate() and of each output made from its trace
in the same iterations, and holds all the outputs together against simulate(). It also
checks that the PIO inputs assemble without errors, that the simulated machines never
stall, and which desktop libraries the loader maps for runs that show no window
(LD_DEBUG). Prints the medians, the ratios, the growth per ten times more lines and the
targets, writes them into the results section of the Markdown file and draws the plot
(gnuplot). --only measures some parts alone, for a quick look. Standard library only.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import generate  # noqa: E402

RESULTS_START = "<!-- results: written by bench/run.py -->"
RESULTS_END = "<!-- end of results -->"

# Key (for --only), name, source (per size) and run mode of each corvane command on the
# benchmark's programs, which are held against cat, the floor and cpp -P.
CORVANE_COMMANDS = [
    ("tiller", "Tiller", "prog{n}.bas", "Tiller"),
    ("halyard", "Halyard", "prog{n}.bas", "Halyard"),
    ("piocheck", "PIOCHECK", "prog{n}.bas", "PIOCHECK"),
    ("nopio", "Halyard, no PIO", "prog{n}_nopio.bas", "Halyard"),
    ("norules", "Halyard, no rules", "prog{n}_norules.bas", "Halyard"),
]
# The shapes that each stress one part of the run, held against themselves at other sizes.
SHAPE_COMMANDS = [
    ("ownword", "Halyard, 20 rules Wk to Wk_V", "ownword{n}.bas", "Halyard"),
    ("baud", "Halyard, BAUD0 and no lowercase b", "baud{n}.bas", "Halyard"),
    ("pioblocks", "Halyard, PIO blocks back to back", "pioblocks{n}.bas", "Halyard"),
    ("groups", "Halyard, one PIO line of N groups", "groups{n}.bas", "Halyard"),
    ("defines", "PIOCHECK, chains of defines read on every line", "defines{n}.bas", "PIOCHECK"),
    ("piodense", "PIOCHECK, a PIO block every 100 lines", "prog{n}_piodense.bas", "PIOCHECK"),
]
CAT = "cat"
CPP = "cpp -P"
FLOOR = "floor"
HELLO = "hello"
BASELINES = [("cat", CAT), ("cpp", CPP), ("floor", FLOOR)]
# The typical program in both modes, and its baselines, at generate.TYPICAL_SIZES.
TYPICAL_TILLER = "Tiller, typical program"
TYPICAL_HALYARD = "Halyard, typical program"
TYPICAL_CAT = "cat, typical program"
TYPICAL_CPP = "cpp -P, typical program"
TYPICAL_FLOOR = "floor, typical program"
# PIOCHECK of the eight machines, simulated for generate.SIM_CYCLES cycles, and of the same
# source without #PIOSIM: one size, the source's line count.
SIM = f"PIOCHECK, #PIOSIM {generate.SIM_CYCLES:,}, 8 machines"
NOSIM = "PIOCHECK, the same without #PIOSIM"
SIM_LINES = len(generate.sim_program())
SIM_FILES = ("PasmErrors.txt", "Corvane-sim.json", "Corvane-sim.svg", "Corvane-sim.vcd", "Corvane-sim-state.vcd")
# The micro-benchmark that times simulate() and then each output made from its trace in
# every iteration, its counters, and the most that all the outputs together may cost
# against the simulation.
SIM_MICRO = "simulationThenOutputs"
SIM_COUNTERS = [("simulate_ms", "simulate()"), ("timing_ms", "the timing"), ("report_ms", "the report text"),
                ("json_ms", "the JSON trace"), ("svg_ms", "the SVG picture"), ("vcds_ms", "both VCDs"),
                ("outputs_ms", "all outputs")]
SIM_OUTPUTS_RATIO = 1.0
SIM_SECONDS = 0.5
SIM_RATIO = 30.0
# Sources whose PIO blocks are checked to assemble without errors.
PIO_SOURCES = ("prog{n}.bas", "prog{n}_piodense.bas", "pioblocks{n}.bas", "groups{n}.bas", "typical{n}.bas",
               "sim.bas", "sim_nosim.bas")
# Name and source of the long-line shapes, measured in Halyard mode for their peak memory.
LONG_LINE_SHAPES = [("one long line as an include", "longline_include.bas"),
                    ("one long line as the source", "longline.bas")]
# The libraries that only a window needs, and the runs that show none: (name, mode,
# whether the console is chosen).
DESKTOP_LIBRARIES = ("libfltk", "libX11", "libXtst", "libfontconfig")
WINDOWLESS_RUNS = [("Halyard", "Halyard", False), ("Halyard, CORVANE_UI=console", "Halyard", True)]
# What --only may name: a command, a baseline, or a part of the run.
PARTS = ([key for key, *_ in CORVANE_COMMANDS + SHAPE_COMMANDS] + [key for key, _ in BASELINES]
         + ["typical", "sim", "libs", "longline", "micro"])


def selected(args, part):
    return args.only is None or part in args.only


def corvane_command(args, name, source, mode):
    """(name, argv, standard output path, source) of one corvane run."""
    host = os.path.join(args.work, "host") + "/"
    return (name, [args.corvane, os.path.join(args.work, source), host, mode], os.devnull, source)


def output_of(work, source):
    """The path corvane writes the output of a source to, which cat and the floor write too."""
    return os.path.join(work, source[: -len(".bas")] + "_x.bas")


def baseline_commands(args, stem, names):
    """cat, cpp -P and the floor on the program stem.bas (stem.c for cpp)."""
    work = args.work
    source, output = os.path.join(work, f"{stem}.bas"), output_of(work, f"{stem}.bas")
    return [(names[0], ["cat", source], output, None),
            (names[1], ["cpp", "-P", os.path.join(work, f"{stem}.c"), "-o", os.path.join(work, f"{stem}.i")],
             os.devnull, None),
            (names[2], [args.floor, source, output], os.devnull, None)]


def commands_for(n, args):
    """(name, argv, standard output path, corvane source or None) of every command for
    size n."""
    cmds = []
    if n in args.sizes:
        for key, name, source, mode in CORVANE_COMMANDS + SHAPE_COMMANDS:
            if selected(args, key):
                cmds.append(corvane_command(args, name, source.format(n=n), mode))
        keys = [key for key, _ in BASELINES]
        cmds += [cmd for key, cmd in zip(keys, baseline_commands(args, f"prog{n}", [CAT, CPP, FLOOR]))
                 if selected(args, key)]
    if n in generate.TYPICAL_SIZES and selected(args, "typical"):
        cmds.append(corvane_command(args, TYPICAL_TILLER, f"typical{n}.bas", "Tiller"))
        cmds.append(corvane_command(args, TYPICAL_HALYARD, f"typical{n}.bas", "Halyard"))
        cmds += baseline_commands(args, f"typical{n}", [TYPICAL_CAT, TYPICAL_CPP, TYPICAL_FLOOR])
        cmds.append((HELLO, [args.hello], os.devnull, None))
    if n == SIM_LINES and selected(args, "sim"):
        cmds.append(corvane_command(args, SIM, "sim.bas", "PIOCHECK"))
        cmds.append(corvane_command(args, NOSIM, "sim_nosim.bas", "PIOCHECK"))
    return cmds


def all_sizes(args):
    typical = list(generate.TYPICAL_SIZES) if selected(args, "typical") else []
    sim = [SIM_LINES] if selected(args, "sim") else []
    return sorted(set(args.sizes) | set(typical) | set(sim))


def environment(args, console=True):
    env = {"PATH": "/usr/bin:/bin", "HOME": args.work, "LC_ALL": "C"}
    if console:
        env["CORVANE_UI"] = "console"
    return env


def spawn(argv, stdout_path, env):
    """Runs argv with no shell, standard input and error on /dev/null; returns (wall
    seconds, (user, system) CPU seconds, peak KiB, exit status)."""
    program = argv[0] if os.path.isabs(argv[0]) else shutil.which(argv[0], path=env["PATH"])
    start = time.perf_counter()  # before the output is truncated, which is part of cat's work
    with open(os.devnull, "r+b") as null, open(stdout_path, "wb") as stdout:
        actions = [(os.POSIX_SPAWN_DUP2, null.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, null.fileno(), 2)]
        pid = os.posix_spawn(program, argv, env, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    return wall, (usage.ru_utime, usage.ru_stime), usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def peak_memory(argv, stdout_path, env, scratch):
    """Peak resident memory in KiB as /usr/bin/time -v reports it."""
    report = os.path.join(scratch, "time-v.txt")
    spawn(["/usr/bin/time", "-v", "-o", report] + argv, stdout_path, env)
    with open(report) as text:
        found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text.read())
    return int(found.group(1)) if found else None


def prepare(args):
    os.makedirs(args.work, exist_ok=True)
    host = os.path.join(args.work, "host")
    os.makedirs(os.path.join(host, "DATA"), exist_ok=True)
    open(os.path.join(host, "portable.inf"), "w").close()
    # The stand-in targets: a program that starts and ends at once (and is over 100 bytes).
    for name in ("Tiller", "Halyard"):
        shutil.copy("/bin/true", os.path.join(host, name))
    generate.write_include_files(args.work)
    shapes = any(selected(args, key) for key, *_ in SHAPE_COMMANDS)
    for n in args.sizes:
        print(f"generating {n} lines", file=sys.stderr)
        generate.write_inputs(args.work, n)
        if shapes:
            generate.write_shape_inputs(args.work, n)
    if selected(args, "typical"):
        for n in generate.TYPICAL_SIZES:
            generate.write_typical_inputs(args.work, n)
    if selected(args, "sim"):
        generate.write_sim_inputs(args.work)
    if selected(args, "longline"):
        generate.write_long_line_inputs(args.work)


def read_bytes(work, source):
    """The bytes a run reads: the source and, for every #INCLUDE line, the file it names."""
    path = os.path.join(work, source)
    total = os.path.getsize(path)
    with open(path, "rb") as text:
        for line in text if total < 2**26 else []:
            words = line.strip().split(None, 1)
            if len(words) == 2 and words[0].upper() == b"#INCLUDE":
                total += os.path.getsize(os.path.join(work, words[1].strip(b'"').decode()))
    return total


def measure_long_lines(args, env):
    """{shape: (median peak KiB, bytes read)} of each long-line shape in Halyard mode."""
    host = os.path.join(args.work, "host") + "/"
    shapes = {}
    for name, source in LONG_LINE_SHAPES if selected(args, "longline") else []:
        print(f"measuring {name}", file=sys.stderr)
        argv = [args.corvane, os.path.join(args.work, source), host, "Halyard"]
        peaks = [peak_memory(argv, os.devnull, env, args.work) for _ in range(args.memory_runs)]
        shapes[name] = (median([p for p in peaks if p]), read_bytes(args.work, source))
    return shapes


def mapped_desktop_libraries(args, source, mode, console):
    """The desktop libraries that the loader reports for corvane's own process (LD_DEBUG
    writes one file per process, so the target it starts is left out)."""
    prefix = os.path.join(args.work, "ld-debug")
    env = dict(environment(args, console), LD_DEBUG="libs", LD_DEBUG_OUTPUT=prefix)
    argv = [args.corvane, os.path.join(args.work, source), os.path.join(args.work, "host") + "/", mode]
    run = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    run.wait()
    log = f"{prefix}.{run.pid}"
    with open(log) as text:
        found = re.findall(r"\b(" + "|".join(DESKTOP_LIBRARIES) + r")[\w.+-]*\.so[\d.]*", text.read())
    os.remove(log)
    return sorted(set(found))


def measure_libraries(args):
    """{run: desktop libraries mapped} of each run that shows no window."""
    if not selected(args, "libs"):
        return {}
    source = f"prog{args.sizes[0]}.bas"
    return {name: mapped_desktop_libraries(args, source, mode, console) for name, mode, console in WINDOWLESS_RUNS}


def pio_check_passes(args, env, source):
    """Whether the PIO check of source reports no errors (the console prints the report)."""
    report = os.path.join(args.work, "pio-check.txt")
    argv = [args.corvane, os.path.join(args.work, source), os.path.join(args.work, "host") + "/", "PIOCHECK"]
    status = spawn(argv, report, env)[3]
    with open(report, errors="replace") as text:
        return status == 0 and "No errors" in text.read(4096)


def simulation_outcome(args, env):
    """What the PIOCHECK run of sim.bas simulates: (machines traced, cycles each, stalled
    cycles of all, RX words of all, {file: bytes} of the report and the data files)."""
    data = os.path.join(args.work, "host", "DATA")
    for name in SIM_FILES:
        if os.path.exists(os.path.join(data, name)):
            os.remove(os.path.join(data, name))
    argv = [args.corvane, os.path.join(args.work, "sim.bas"), os.path.join(args.work, "host") + "/", "PIOCHECK"]
    spawn(argv, os.devnull, env)
    sizes = {name: os.path.getsize(os.path.join(data, name)) for name in SIM_FILES
             if os.path.exists(os.path.join(data, name))}
    try:
        with open(os.path.join(data, "Corvane-sim.json")) as text:
            machines = json.load(text)["machines"]
    except (OSError, ValueError, KeyError):
        return 0, 0, 0, 0, sizes
    return (len(machines), min((len(m["state"]) for m in machines), default=0),
            sum(m["state"].count("s") for m in machines), sum(len(m["rx"]) for m in machines), sizes)


def measure(args):
    """{size: {command: {"wall": [...], "user": [...], "system": [...], "peak": [...],
    "status": s}, "_output_bytes": {corvane command: bytes}, "_read_bytes": {...},
    "_pio_check": {corvane command: passed}}}, and under the simulation's size "_sim": what
    simulation_outcome finds. Every round runs every command of every size once, so that
    the machine getting slower or faster over the minutes of the run touches all of them
    alike."""
    env = environment(args)
    plan = {n: commands_for(n, args) for n in all_sizes(args)}
    results = {n: {name: {"wall": [], "user": [], "system": [], "peak": [], "status": 0} for name, *_ in cmds}
               for n, cmds in plan.items()}
    for n, cmds in plan.items():
        print(f"warming up {n} lines", file=sys.stderr)
        results[n]["_output_bytes"] = warm_up(cmds, results[n], env, args.work)
        results[n]["_read_bytes"] = {name: read_bytes(args.work, source) for name, _, _, source in cmds if source}
        checked = {source: pio_check_passes(args, env, source) for source in {cmd[3] for cmd in cmds}
                   if source in [pattern.format(n=n) for pattern in PIO_SOURCES]}
        results[n]["_pio_check"] = {name: checked[source] for name, _, _, source in cmds if source in checked}
        if any(name == SIM for name, *_ in cmds):
            results[n]["_sim"] = simulation_outcome(args, env)
    for round_ in range(args.runs):
        print(f"round {round_ + 1} of {args.runs}", file=sys.stderr)
        for n, cmds in plan.items():
            # The first command of a size follows the runs of another size (the round's
            # first follows the largest runs of the round before), which made it up to
            # three times slower: one untimed run of it comes first.
            if cmds:
                os.sync()
                spawn(cmds[0][1], cmds[0][2], env)
            for name, argv, out, _ in cmds:
                os.sync()  # no writing back of earlier outputs during the run
                wall, (user, system), _, status = spawn(argv, out, env)
                runs = results[n][name]
                runs["wall"].append(wall)
                runs["user"].append(user)
                runs["system"].append(system)
                runs["status"] = runs["status"] or status
        for n, cmds in plan.items() if round_ < args.memory_runs else []:
            for name, argv, out, _ in cmds:
                results[n][name]["peak"].append(peak_memory(argv, out, env, args.work))
    return results


def warm_up(cmds, runs, env, work):
    """One untimed round, for the page cache; returns the output size of each corvane
    command, which its peak memory is held against (cat later writes the same path)."""
    sizes = {}
    for name, argv, out, source in cmds:
        runs[name]["status"] = spawn(argv, out, env)[3]
        if source:
            sizes[name] = os.path.getsize(output_of(work, source))
    return sizes


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(results, a, b):
    """Wall time of a over that of b, each a (size, command): the median of the ratios
    within a round, which the machine's pace from one round to the next does not move."""
    return median([x / y for x, y in zip(results[a[0]][a[1]]["wall"], results[b[0]][b[1]]["wall"])])


def measured(results, *pairs):
    """Whether every (size, command) was run."""
    return all(n in results and name in results[n] for n, name in pairs)


def summary(results):
    """Per size and command: median wall time and its spread, median user and system
    time, median peak memory."""
    table = {}
    for n in results:
        table[n] = {}
        for name, data in results[n].items():
            if name.startswith("_"):
                continue
            walls = data["wall"]
            table[n][name] = {
                "wall": median(walls), "min": min(walls), "max": max(walls),
                "user": median(data["user"]), "system": median(data["system"]),
                "peak": median([p for p in data["peak"] if p]),
                "status": data["status"],
            }
    return table


def corvane_names(results, commands):
    """The names of the commands that were run, in the order of the list."""
    return [name for _, name, *_ in commands if any(name in results[n] for n in results)]


def ms(seconds):
    return f"{seconds * 1000:.1f}" if seconds < 10 else f"{seconds * 1000:.0f}"


def timing_table(table):
    lines = ["| lines | command | wall ms, median | spread (min-max) | user ms | system ms | peak memory MiB | exit |",
             "|---:|---|---:|---:|---:|---:|---:|---:|"]
    for n in sorted(table):
        for name, t in table[n].items():
            lines.append(f"| {n:,} | {name} | {ms(t['wall'])} | {ms(t['min'])}-{ms(t['max'])} | {ms(t['user'])} "
                         f"| {ms(t['system'])} | {t['peak'] / 1024:.1f} | {t['status']} |")
    return lines


def ratio_table(results, sizes):
    names = corvane_names(results, CORVANE_COMMANDS)
    against = [b for _, b in BASELINES if measured(results, *[(n, b) for n in sizes])]
    short = {CAT: "cat", CPP: "cpp", FLOOR: "floor"}
    if not names or not against:
        return []
    lines = ["| lines | " + " | ".join(f"{name} / {short[b]}" for name in names for b in against) + " |",
             "|---:|" + "---:|" * (len(names) * len(against))]
    for n in sizes:
        cells = [f"{ratio(results, (n, name), (n, b)):.2f}" for name in names for b in against]
        lines.append(f"| {n:,} | " + " | ".join(cells) + " |")
    return lines


def growth_table(results, sizes):
    steps = [(a, b) for a, b in zip(sizes, sizes[1:]) if b == 10 * a]
    names = corvane_names(results, CORVANE_COMMANDS + SHAPE_COMMANDS) + [b for _, b in BASELINES]
    lines = ["| command | " + " | ".join(f"{a:,} to {b:,}" for a, b in steps) + " |",
             "|---|" + "---:|" * len(steps)]
    for name in names:
        if measured(results, *[(n, name) for n in sizes]):
            cells = [f"{ratio(results, (b, name), (a, name)):.1f}x" for a, b in steps]
            lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return lines if steps else []


def memory_above(table, results, n, name, base):
    """Peak bytes above the base size's peak of the same command, the output bytes and the
    bytes read."""
    above = (table[n][name]["peak"] - table[base][name]["peak"]) * 1024
    return above, results[n]["_output_bytes"][name], results[n]["_read_bytes"][name]


def memory_table(table, results, sizes):
    """Peak memory above the smallest run's, against the output size."""
    base = sizes[0]
    lines = ["| lines | command | output MiB | peak MiB | peak above the " + f"{base:,}-line run, per output byte |",
             "|---:|---|---:|---:|---:|"]
    for n in sizes[1:]:
        for name in corvane_names(results, CORVANE_COMMANDS + SHAPE_COMMANDS):
            above, output, _ = memory_above(table, results, n, name, base)
            lines.append(f"| {n:,} | {name} | {output / 2**20:.1f} | {table[n][name]['peak'] / 1024:.1f} "
                         f"| {above / output:.2f} |")
    return lines


def typical_table(results, table):
    sizes = [n for n in generate.TYPICAL_SIZES if measured(results, (n, TYPICAL_HALYARD))]
    lines = ["| lines | Tiller ms | Halyard ms | Tiller / Halyard | Halyard / cat | Halyard / cpp -P "
             "| Halyard / hello | Tiller / hello | Halyard / floor |",
             "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n in sizes:
        figures = [ratio(results, (n, a), (n, b)) for a, b in [
            (TYPICAL_TILLER, TYPICAL_HALYARD), (TYPICAL_HALYARD, TYPICAL_CAT), (TYPICAL_HALYARD, TYPICAL_CPP),
            (TYPICAL_HALYARD, HELLO), (TYPICAL_TILLER, HELLO), (TYPICAL_HALYARD, TYPICAL_FLOOR)]]
        lines.append(f"| {n:,} | {ms(table[n][TYPICAL_TILLER]['wall'])} | {ms(table[n][TYPICAL_HALYARD]['wall'])} | "
                     + " | ".join(f"{f:.2f}" for f in figures) + " |")
    return lines if sizes else []


def simulation_table(results, table):
    if not measured(results, (SIM_LINES, SIM), (SIM_LINES, NOSIM)):
        return []
    _, _, _, rx, sizes = results[SIM_LINES]["_sim"]
    files = ", ".join(f"{name} {sizes.get(name, 0) / 2**20:.1f}" for name in SIM_FILES)
    return ["| with #PIOSIM ms | without ms | with / without | RX words | files written, MiB |",
            "|---:|---:|---:|---:|---|",
            f"| {ms(table[SIM_LINES][SIM]['wall'])} | {ms(table[SIM_LINES][NOSIM]['wall'])} "
            f"| {ratio(results, (SIM_LINES, SIM), (SIM_LINES, NOSIM)):.1f} | {rx:,} | {files} |"]


def simulation_costs(micro):
    """[(what, ms)] from the counters of the micro-benchmark that times simulate() and then
    each output in every iteration: simulate() first, all the outputs together last."""
    for _, rows in micro:
        for row in rows:
            if row.split()[:1] == [SIM_MICRO]:
                counters = dict(re.findall(r"(\w+)=([0-9.]+)", row))
                if all(key in counters for key, _ in SIM_COUNTERS):
                    return [(what, float(counters[key])) for key, what in SIM_COUNTERS]
    return []


def simulation_costs_table(costs):
    if not costs:
        return []
    lines = ["| in each iteration | ms | / simulate() |", "|---|---:|---:|"]
    lines += [f"| {what} | {cost:.2f} | {cost / costs[0][1]:.2f} |" for what, cost in costs]
    return lines


def libraries_table(libraries):
    lines = ["| run (no window) | desktop libraries mapped |", "|---|---|"]
    lines += [f"| {run} | {', '.join(found) or 'none'} |" for run, found in libraries.items()]
    return lines if libraries else []


def targets(table, results, sizes, long_lines, libraries, costs=()):
    """(target, figure, met) for each target that the commands and sizes measured allow."""
    checks = []
    if costs:
        r = costs[-1][1] / costs[0][1]
        checks.append((f"the simulation's outputs (timing, report, JSON, SVG, both dumps) together at most "
                       f"{SIM_OUTPUTS_RATIO:.1f}x simulate()", f"{r:.2f}x", r <= SIM_OUTPUTS_RATIO))
    steps = [(a, b) for a, b in zip(sizes, sizes[1:]) if b == 10 * a and a >= 10_000]
    everyone = corvane_names(results, CORVANE_COMMANDS + SHAPE_COMMANDS)
    for name in everyone:
        for a, b in steps:
            g = ratio(results, (b, name), (a, name))
            checks.append((f"{name}: {a:,} to {b:,} lines costs at most 11x", f"{g:.1f}x", g <= 11))
    base = sizes[0]
    for n in sizes[1:]:
        for name in everyone:
            above, output, read = memory_above(table, results, n, name, base)
            checks.append((f"{name}, {n:,} lines: peak memory at most 3x the output + the {base:,}-line peak",
                           f"{above / output:.2f}x", above <= 3 * output))
            if name in corvane_names(results, CORVANE_COMMANDS):
                checks.append((f"{name}, {n:,} lines: peak memory below 3x the source and its includes + the "
                               f"{base:,}-line peak", f"{above / read:.2f}x", above < 3 * read))
    for shape, (peak, read) in long_lines.items() if measured(results, (base, "Halyard")) else []:
        above = (peak - table[base]["Halyard"]["peak"]) * 1024
        checks.append((f"Halyard, {shape} of {read / 2**20:.0f} MiB: peak memory below 3x the source and its "
                       f"includes + the {base:,}-line peak", f"{above / read:.2f}x", above < 3 * read))
    for name in everyone + [TYPICAL_TILLER, TYPICAL_HALYARD, SIM, NOSIM]:
        runs = [n for n in sorted(results) if name in results[n]]
        clean = [n for n in runs if results[n][name]["status"] == 0 and results[n]["_pio_check"].get(name, True)]
        checked = any(name in results[n]["_pio_check"] for n in runs)
        if runs:
            what = "ends with status 0" + (" and its PIO check reports no errors" if checked else "")
            checks.append((f"{name}: every run {what}", f"{len(clean)} of {len(runs)} sizes", clean == runs))
    for n, name, limit, against in [
            (100_000, "Tiller", 1.2, "Halyard"), (1_000_000, "Tiller", 1.2, "Halyard"),
            (100_000, "Halyard, no PIO", 1.5, CPP), (100_000, "Halyard", 3.0, CPP),
            (100_000, "Halyard", 2.0, "Halyard, no rules"),
            (100_000, "Halyard", 4.0, FLOOR), (1_000_000, "Halyard", 3.0, FLOOR),
            (300, TYPICAL_HALYARD, 1.3, HELLO)] + [
            (n, TYPICAL_TILLER, 1.2, TYPICAL_HALYARD) for n in generate.TYPICAL_SIZES]:
        if measured(results, (n, name), (n, against)):
            r = ratio(results, (n, name), (n, against))
            checks.append((f"{n:,} lines: {name} at most {limit}x {against}", f"{r:.2f}x", r <= limit))
    if measured(results, (SIM_LINES, SIM), (SIM_LINES, NOSIM)):
        machines, cycles, stalled, _, _ = results[SIM_LINES]["_sim"]
        checks.append((f"{SIM}: every machine simulated for {generate.SIM_CYCLES:,} cycles, none stalled",
                       f"{machines} machines, {cycles:,} cycles, {stalled} stalled",
                       machines == len(generate.SIM_MACHINES) and cycles == generate.SIM_CYCLES and stalled == 0))
        wall = table[SIM_LINES][SIM]["wall"]
        checks.append((f"{SIM}: at most {SIM_SECONDS} s", f"{wall:.3f} s", wall <= SIM_SECONDS))
        r = ratio(results, (SIM_LINES, SIM), (SIM_LINES, NOSIM))
        checks.append((f"{SIM}: at most {SIM_RATIO:.0f}x {NOSIM[len('PIOCHECK, '):]}", f"{r:.1f}x", r <= SIM_RATIO))
    for run, found in libraries.items():
        checks.append((f"{run} (no window): no desktop library mapped", ", ".join(found) or "none", not found))
    return checks


def targets_table(checks):
    lines = ["| target | figure | met |", "|---|---:|---|"]
    lines += [f"| {what} | {figure} | {'yes' if met else '**no**'} |" for what, figure, met in checks]
    return lines


def plot_names(results, sizes):
    """The commands drawn, cpp -P last (the plot draws linear growth through it)."""
    names = corvane_names(results, CORVANE_COMMANDS + SHAPE_COMMANDS) + [CAT, FLOOR, CPP]
    return [name for name in names if measured(results, *[(n, name) for n in sizes])]


def write_plot_data(table, sizes, names, path):
    with open(path, "w") as data:
        data.write("lines\t" + "\t".join(f'"{name}"' for name in names) + "\n")
        for n in sizes:
            data.write(f"{n}\t" + "\t".join(f"{table[n][name]['wall']:.6f}" for name in names) + "\n")


def make_plot(table, results, args):
    names = plot_names(results, args.sizes)
    if not names or names[-1] != CPP:
        print("no plot: it needs cpp -P at every size", file=sys.stderr)
        return False
    data = os.path.join(args.work, "plot.tsv")
    write_plot_data(table, args.sizes, names, data)
    subprocess.run(["gnuplot", "-e", f"data='{data}'; out='{args.plot}'; columns={len(names) + 1}",
                    os.path.join(HERE, "plot.gp")], check=True)
    return True


def micro_benchmarks(args):
    """The console output of each micro-benchmark program."""
    texts = []
    for program in args.micro if selected(args, "micro") else []:
        print(f"running {os.path.basename(program)}", file=sys.stderr)
        done = subprocess.run([program, "--benchmark_color=false"], capture_output=True, text=True, check=True)
        rows = [line for line in done.stdout.splitlines() if line and not line.startswith("*")]
        texts.append((os.path.basename(program), rows))
    return texts


def machine():
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            found = re.search(r"model name\s*:\s*(.*)", info.read())
            cpu = found.group(1).strip() if found else cpu
    except OSError:
        pass
    cpp = subprocess.run(["cpp", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return f"{cpu}, {os.cpu_count()} cores; {cpp}; Python {sys.version.split()[0]}"


def section(title, lines):
    return ["", f"### {title}", ""] + lines if lines else []


def report(table, results, args, micro, command_line, long_lines, libraries, plotted):
    sizes = args.sizes
    costs = simulation_costs(micro)
    checks = targets(table, results, sizes, long_lines, libraries, costs)
    only = f" Only {', '.join(args.only)} measured." if args.only else ""
    parts = [RESULTS_START, "",
             f"Produced by `{command_line}` on {time.strftime('%Y-%m-%d')}: {machine()}. "
             f"{args.runs} rounds, each running every command of every size once, in turn; times are medians "
             f"over the rounds, ratios and growth factors medians of the ratios within a round; user and system "
             f"time from `wait4`; peak memory is the median of {args.memory_runs} runs under `/usr/bin/time -v`."
             + only]
    parts += section("Targets", targets_table(checks))
    parts += section("Ratios of wall time: corvane / cat, / cpp -P and / the floor", ratio_table(results, sizes))
    parts += section("The typical program: 5 rules, one include, one PIO block", typical_table(results, table))
    parts += section(f"The simulation: PIOCHECK of eight state machines, {generate.SIM_CYCLES:,} cycles",
                     simulation_table(results, table))
    parts += section(f"The simulation's outputs against simulate(): {SIM_MICRO} of corvane_hot_paths_bench",
                     simulation_costs_table(costs))
    parts += section("Growth of wall time per ten times more lines", growth_table(results, sizes))
    parts += section("Peak memory against the output size", memory_table(table, results, sizes))
    parts += section("Desktop libraries in runs without a window", libraries_table(libraries))
    parts += section("Every command", timing_table(table))
    if plotted:
        parts += ["", f"![wall time against lines]({os.path.relpath(args.plot, os.path.dirname(args.markdown))})"]
    for program, rows in micro:
        parts += ["", f"### Micro-benchmarks: {program}", "", "```"] + rows + ["```"]
    parts += ["", RESULTS_END]
    return "\n".join(parts), checks


def write_markdown(path, section_text):
    text = ""
    if os.path.exists(path):
        with open(path) as old:
            text = old.read()
    if RESULTS_START in text and RESULTS_END in text:
        head, rest = text.split(RESULTS_START, 1)
        tail = rest.split(RESULTS_END, 1)[1]
        text = head + section_text + tail
    else:
        text = (text.rstrip() + "\n\n" if text else "# Benchmarks\n\n") + section_text + "\n"
    with open(path, "w") as new:
        new.write(text)


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each command (default 7)")
    parser.add_argument("--memory-runs", type=int, default=3, help="runs under /usr/bin/time -v (default 3)")
    parser.add_argument("--sizes", type=int, nargs="+", default=list(generate.DEFAULT_SIZES),
                        help="line counts of the programs and shapes (the smallest is the memory base)")
    parser.add_argument("--only", nargs="+", choices=PARTS, metavar="PART",
                        help="measure only these commands and parts: " + " ".join(PARTS) + " (default all)")
    parser.add_argument("--corvane", default=os.path.join(ROOT, "build-bench", "corvane"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build-bench", "bench", "corvane_floor"))
    parser.add_argument("--hello", default=os.path.join(ROOT, "build-bench", "bench", "corvane_hello"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench", "bench-work"))
    parser.add_argument("--markdown", default=os.path.join(ROOT, "BENCHMARKS.md"))
    parser.add_argument("--plot", default=os.path.join(ROOT, "docs", "benchmark-scaling.png"))
    parser.add_argument("--micro", nargs="*", default=[], help="micro-benchmark programs to run and report")
    parser.add_argument("--json", help="also write the raw measurements here")
    args = parser.parse_args(argv)
    args.sizes = sorted(args.sizes)
    args.memory_runs = min(args.memory_runs, args.runs)
    for name in ("corvane", "floor", "hello", "work", "markdown", "plot"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return args


def main(argv, command_line):
    args = parse(argv)
    prepare(args)
    results = measure(args)
    long_lines = measure_long_lines(args, environment(args))
    libraries = measure_libraries(args)
    table = summary(results)
    if args.json:
        with open(args.json, "w") as raw:
            json.dump({str(n): results[n] for n in results}, raw, indent=1)
    plotted = bool(args.plot) and make_plot(table, results, args)
    micro = micro_benchmarks(args)
    section_text, checks = report(table, results, args, micro, command_line, long_lines, libraries, plotted)
    print(section_text.replace(RESULTS_START, "").replace(RESULTS_END, ""))
    write_markdown(args.markdown, section_text)
    return 0 if all(met for _, _, met in checks) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:], os.environ.get("BENCH_COMMAND", "bench/run.py " + " ".join(sys.argv[1:]))))
