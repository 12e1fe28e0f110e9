#!/usr/bin/env python3
"""Times corvane against the I/O floor (cat) and the C preprocessor (cpp -P).

    bench/run.py [--runs N] [--memory-runs N] [--sizes N...] [--corvane PATH]
                 [--work FOLDER] [--markdown FILE] [--plot FILE] [--micro PATH...]

Writes the inputs with bench/generate.py, then, after a warm-up round, runs rounds in
which every command of every size runs once, in turn, and measures each process: wall
time, user and system time (wait4) and, in further rounds, peak resident memory
(/usr/bin/time -v, "Maximum resident set size"). Prints the medians, the ratios to cat
and cpp, the growth per ten times more lines and the targets, writes them into the
results section of the Markdown file and draws the plot (gnuplot). Standard library
only.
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

# Name, source (per size) and run mode of each corvane command.
CORVANE_COMMANDS = [
    ("Tiller", "prog{n}.bas", "Tiller"),
    ("Halyard", "prog{n}.bas", "Halyard"),
    ("PIOCHECK", "prog{n}.bas", "PIOCHECK"),
    ("Halyard, no PIO", "prog{n}_nopio.bas", "Halyard"),
    ("Halyard, no rules", "prog{n}_norules.bas", "Halyard"),
]
CAT = "cat"
CPP = "cpp -P"
# Name and source of the long-line shapes, measured in Halyard mode for their peak memory.
LONG_LINE_SHAPES = [("one long line as an include", "longline_include.bas"),
                    ("one long line as the source", "longline.bas")]


def commands_for(n, args):
    """(name, argv, standard output path) of every command for size n."""
    work, host = args.work, os.path.join(args.work, "host") + "/"
    cmds = []
    for name, source, mode in CORVANE_COMMANDS:
        cmds.append((name, [args.corvane, os.path.join(work, source.format(n=n)), host, mode], os.devnull))
    cmds.append((CAT, ["cat", os.path.join(work, f"prog{n}.bas")], os.path.join(work, f"prog{n}_x.bas")))
    cmds.append((CPP, ["cpp", "-P", os.path.join(work, f"prog{n}.c"), "-o", os.path.join(work, f"prog{n}.i")],
                 os.devnull))
    return cmds


def environment(args):
    return {"PATH": "/usr/bin:/bin", "HOME": args.work, "CORVANE_UI": "console", "LC_ALL": "C"}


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
    for n in args.sizes:
        print(f"generating {n} lines", file=sys.stderr)
        generate.write_inputs(args.work, n)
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
    for name, source in LONG_LINE_SHAPES:
        print(f"measuring {name}", file=sys.stderr)
        argv = [args.corvane, os.path.join(args.work, source), host, "Halyard"]
        peaks = [peak_memory(argv, os.devnull, env, args.work) for _ in range(args.memory_runs)]
        shapes[name] = (median([p for p in peaks if p]), read_bytes(args.work, source))
    return shapes


def measure(args):
    """{size: {command: {"wall": [...], "user": [...], "system": [...], "peak": [...],
    "status": s}, "_output_bytes": {corvane command: bytes}}}. Every round runs every
    command of every size once, so that the machine getting slower or faster over the
    minutes of the run touches all of them alike."""
    env = environment(args)
    plan = {n: commands_for(n, args) for n in args.sizes}
    results = {n: {name: {"wall": [], "user": [], "system": [], "peak": [], "status": None} for name, *_ in cmds}
               for n, cmds in plan.items()}
    for n, cmds in plan.items():
        results[n]["_output_bytes"] = warm_up(cmds, results[n], env)
        results[n]["_read_bytes"] = {name: read_bytes(args.work, source.format(n=n))
                                     for name, source, _ in CORVANE_COMMANDS}
    for round_ in range(args.runs):
        print(f"round {round_ + 1} of {args.runs}", file=sys.stderr)
        for n, cmds in plan.items():
            for name, argv, out in cmds:
                os.sync()  # no writing back of earlier outputs during the run
                wall, (user, system), _, status = spawn(argv, out, env)
                runs = results[n][name]
                runs["wall"].append(wall)
                runs["user"].append(user)
                runs["system"].append(system)
                runs["status"] = status
        for n, cmds in plan.items() if round_ < args.memory_runs else []:
            for name, argv, out in cmds:
                results[n][name]["peak"].append(peak_memory(argv, out, env, args.work))
    return results


def warm_up(cmds, runs, env):
    """One untimed round, for the page cache; returns the output size of each corvane
    command, which its peak memory is held against (cat later writes the same path)."""
    sizes = {}
    for name, argv, out in cmds:
        runs[name]["status"] = spawn(argv, out, env)[3]
        if name not in (CAT, CPP):
            sizes[name] = os.path.getsize(argv[1][: -len(".bas")] + "_x.bas")
    return sizes


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(results, a, b):
    """Wall time of a over that of b, each a (size, command): the median of the ratios
    within a round, which the machine's pace from one round to the next does not move."""
    return median([x / y for x, y in zip(results[a[0]][a[1]]["wall"], results[b[0]][b[1]]["wall"])])


def summary(results, sizes):
    """Per size and command: median wall time and its spread, median user and system
    time, median peak memory."""
    table = {}
    for n in sizes:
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


def command_names():
    return [name for name, *_ in CORVANE_COMMANDS] + [CAT, CPP]


def ms(seconds):
    return f"{seconds * 1000:.1f}" if seconds < 10 else f"{seconds * 1000:.0f}"


def timing_table(table, sizes):
    lines = ["| lines | command | wall ms, median | spread (min-max) | user ms | system ms | peak memory MiB | exit |",
             "|---:|---|---:|---:|---:|---:|---:|---:|"]
    for n in sizes:
        for name in command_names():
            t = table[n][name]
            lines.append(f"| {n:,} | {name} | {ms(t['wall'])} | {ms(t['min'])}-{ms(t['max'])} | {ms(t['user'])} "
                         f"| {ms(t['system'])} | {t['peak'] / 1024:.1f} | {t['status']} |")
    return lines


def ratio_table(results, sizes):
    names = [name for name, *_ in CORVANE_COMMANDS]
    lines = ["| lines | " + " | ".join(f"{name} / cat | {name} / cpp" for name in names) + " |",
             "|---:|" + "---:|---:|" * len(names)]
    for n in sizes:
        cells = []
        for name in names:
            cells.append(f"{ratio(results, (n, name), (n, CAT)):.1f}")
            cells.append(f"{ratio(results, (n, name), (n, CPP)):.2f}")
        lines.append(f"| {n:,} | " + " | ".join(cells) + " |")
    return lines


def growth_table(results, sizes):
    steps = [(a, b) for a, b in zip(sizes, sizes[1:]) if b == 10 * a]
    lines = ["| command | " + " | ".join(f"{a:,} to {b:,}" for a, b in steps) + " |",
             "|---|" + "---:|" * len(steps)]
    for name in command_names():
        cells = [f"{ratio(results, (b, name), (a, name)):.1f}x" for a, b in steps]
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return lines


def memory_table(table, results, sizes):
    """Peak memory above the smallest run's, against the output size."""
    names = [name for name, *_ in CORVANE_COMMANDS]
    base = sizes[0]
    lines = ["| lines | command | output MiB | peak MiB | peak above the " + f"{base:,}-line run, per output byte |",
             "|---:|---|---:|---:|---:|"]
    for n in sizes[1:]:
        for name in names:
            output = results[n]["_output_bytes"][name]
            peak = table[n][name]["peak"] * 1024
            above = peak - table[base][name]["peak"] * 1024
            lines.append(f"| {n:,} | {name} | {output / 2**20:.1f} | {peak / 2**20:.1f} | {above / output:.2f} |")
    return lines


def targets(table, results, sizes, long_lines):
    """(target, figure, met) for each target that the sizes measured allow."""
    checks = []
    steps = [(a, b) for a, b in zip(sizes, sizes[1:]) if b == 10 * a and a >= 10_000]
    for name, *_ in CORVANE_COMMANDS:
        for a, b in steps:
            g = ratio(results, (b, name), (a, name))
            checks.append((f"{name}: {a:,} to {b:,} lines costs at most 11x", f"{g:.1f}x", g <= 11))
    base = sizes[0]
    for n in sizes[1:]:
        for name, *_ in CORVANE_COMMANDS:
            output = results[n]["_output_bytes"][name]
            above = (table[n][name]["peak"] - table[base][name]["peak"]) * 1024
            checks.append((f"{name}, {n:,} lines: peak memory at most 4x the output + the {base:,}-line peak",
                           f"{above / output:.2f}x", above <= 4 * output))
            read = results[n]["_read_bytes"][name]
            checks.append((f"{name}, {n:,} lines: peak memory below 3x the source and its includes + the "
                           f"{base:,}-line peak", f"{above / read:.2f}x", above < 3 * read))
    for shape, (peak, read) in long_lines.items():
        above = (peak - table[base]["Halyard"]["peak"]) * 1024
        checks.append((f"Halyard, {shape} of {read / 2**20:.0f} MiB: peak memory below 3x the source and its "
                       f"includes + the {base:,}-line peak", f"{above / read:.2f}x", above < 3 * read))
    for n in [n for n in (100_000, 1_000_000) if n in table]:
        r = ratio(results, (n, "Tiller"), (n, "Halyard"))
        checks.append((f"{n:,} lines: Tiller at most 1.2x Halyard", f"{r:.2f}x", r <= 1.2))
    if 100_000 in table:
        for name, limit, against in [("Halyard, no PIO", 1.5, CPP), ("Halyard", 3.0, CPP),
                                     ("Halyard", 2.0, "Halyard, no rules")]:
            r = ratio(results, (100_000, name), (100_000, against))
            checks.append((f"100,000 lines: {name} at most {limit}x {against}", f"{r:.2f}x", r <= limit))
    return checks


def targets_table(checks):
    lines = ["| target | figure | met |", "|---|---:|---|"]
    lines += [f"| {what} | {figure} | {'yes' if met else '**no**'} |" for what, figure, met in checks]
    return lines


def write_plot_data(table, sizes, path):
    with open(path, "w") as data:
        names = command_names()
        data.write("lines\t" + "\t".join(f'"{name}"' for name in names) + "\n")
        for n in sizes:
            data.write(f"{n}\t" + "\t".join(f"{table[n][name]['wall']:.6f}" for name in names) + "\n")


def make_plot(table, sizes, args):
    data = os.path.join(args.work, "plot.tsv")
    write_plot_data(table, sizes, data)
    subprocess.run(["gnuplot", "-e", f"data='{data}'; out='{args.plot}'; columns={len(command_names()) + 1}",
                    os.path.join(HERE, "plot.gp")], check=True)


def micro_benchmarks(args):
    """The console output of each micro-benchmark program."""
    texts = []
    for program in args.micro:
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


def report(table, results, args, micro, command_line, long_lines):
    sizes = args.sizes
    checks = targets(table, results, sizes, long_lines)
    parts = [RESULTS_START, "",
             f"Produced by `{command_line}` on {time.strftime('%Y-%m-%d')}: {machine()}. "
             f"{args.runs} rounds, each running every command of every size once, in turn; times are medians "
             f"over the rounds, ratios and growth factors medians of the ratios within a round; user and system "
             f"time from `wait4`; peak memory is the median of {args.memory_runs} runs under `/usr/bin/time -v`.",
             "",
             "### Targets", ""] + targets_table(checks)
    parts += ["", "### Ratios of wall time: corvane / cat and corvane / cpp -P", ""] + ratio_table(results, sizes)
    parts += ["", "### Growth of wall time per ten times more lines", ""] + growth_table(results, sizes)
    parts += ["", "### Peak memory against the output size", ""] + memory_table(table, results, sizes)
    parts += ["", "### Every command", ""] + timing_table(table, sizes)
    if args.plot:
        parts += ["", f"![wall time against lines]({os.path.relpath(args.plot, os.path.dirname(args.markdown))})"]
    for program, rows in micro:
        parts += ["", f"### Micro-benchmarks: {program}", "", "```"] + rows + ["```"]
    parts += ["", RESULTS_END]
    return "\n".join(parts), checks


def write_markdown(path, section):
    text = ""
    if os.path.exists(path):
        with open(path) as old:
            text = old.read()
    if RESULTS_START in text and RESULTS_END in text:
        head, rest = text.split(RESULTS_START, 1)
        tail = rest.split(RESULTS_END, 1)[1]
        text = head + section + tail
    else:
        text = (text.rstrip() + "\n\n" if text else "# Benchmarks\n\n") + section + "\n"
    with open(path, "w") as new:
        new.write(text)


def parse(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each command (default 7)")
    parser.add_argument("--memory-runs", type=int, default=3, help="runs under /usr/bin/time -v (default 3)")
    parser.add_argument("--sizes", type=int, nargs="+", default=list(generate.DEFAULT_SIZES))
    parser.add_argument("--corvane", default=os.path.join(ROOT, "build-bench", "corvane"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build-bench", "bench-work"))
    parser.add_argument("--markdown", default=os.path.join(ROOT, "BENCHMARKS.md"))
    parser.add_argument("--plot", default=os.path.join(ROOT, "docs", "benchmark-scaling.png"))
    parser.add_argument("--micro", nargs="*", default=[], help="micro-benchmark programs to run and report")
    parser.add_argument("--json", help="also write the raw measurements here")
    args = parser.parse_args(argv)
    args.sizes = sorted(args.sizes)
    args.memory_runs = min(args.memory_runs, args.runs)
    for name in ("corvane", "work", "markdown", "plot"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return args


def main(argv, command_line):
    args = parse(argv)
    prepare(args)
    results = measure(args)
    long_lines = measure_long_lines(args, environment(args))
    table = summary(results, args.sizes)
    if args.json:
        with open(args.json, "w") as raw:
            json.dump({str(n): results[n] for n in args.sizes}, raw, indent=1)
    if args.plot:
        make_plot(table, args.sizes, args)
    micro = micro_benchmarks(args)
    section, checks = report(table, results, args, micro, command_line, long_lines)
    print(section.replace(RESULTS_START, "").replace(RESULTS_END, ""))
    write_markdown(args.markdown, section)
    return 0 if all(met for _, _, met in checks) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:], os.environ.get("BENCH_COMMAND", "bench/run.py " + " ".join(sys.argv[1:]))))
