#!/usr/bin/env python3
"""Writes the benchmark inputs: realistic MMBasic programs and their C twins.

    bench/generate.py FOLDER [LINES...]     (default: 1000 10000 100000 1000000)

For each line count N it writes, into FOLDER:

    progN.bas          the whole program: code with strings and trailing comments,
                       comment and empty lines, #INCLUDE lines, #DEFINE and #IFDEF
                       blocks, 50 #REPLACE rules, library sections, block comments and
                       PIO blocks (so the source is read twice)
    progN_nopio.bas    the same with every PIO block line turned into a code line
    progN_norules.bas  the same with every #REPLACE line turned into a comment line
    progN.c            the C preprocessor's twin of progN.bas: the same number of lines,
                       line for line the same kind (#include, #define, #ifdef, comments)

and the shapes that each stress one part of the run:

    progN_piodense.bas the program with a PIO block in every module of 100 lines
    ownwordN.bas       20 rules #REPLACE Wk Wk_V, whose replacement holds the word, then
                       code using those words all over, among ordinary lines
    baudN.bas          one rule #REPLACE BAUD0 100 over uppercase code using BAUD0: no
                       lowercase b anywhere in the text
    pioblocksN.bas     PIO blocks back to back on one state machine, each with labels of
                       its own names and jumps to them
    groupsN.bas        one PIO block whose one instruction line carries N "(x)" remarks
    definesN.bas       one PIO block with a chain of 32 defines that each use the one
                       before twice, and a define of N terms read by every line after
                       it, between other defines

the typical programs typicalN.bas and their C twins typicalN.c for N = 300, 2000 and
10000 (5 rules, one #INCLUDE, one PIO block), sim.bas (eight state machines, four on each
PIO block, that never stall, with #PIOSIM 100000) and sim_nosim.bas (the same without
#PIOSIM), and the include files inc1.inc ... inc5.inc and inc1.h ... inc5.h that they
name. Every program has exactly N lines, the groups shape 6. Standard library only.
"""

import os
import sys

DEFAULT_SIZES = (1000, 10_000, 100_000, 1_000_000)

# Fifty names that #REPLACE gives values (#define in C); the code uses them all.
RULE_NAMES = [
    "LEDPIN", "MAXCOUNT", "LIMIT", "BASEADDR", "OFFSET", "SCALE", "BUFSIZE", "BAUD",
    "TXPIN", "RXPIN", "DELAYMS", "SDAPIN", "SCLPIN", "ALARMPIN", "TEMPREG", "ADDR",
    "NSAMPLES", "THRESH", "DEBUGON", "MOTORPIN",
] + [f"CONST{n}" for n in range(30)]
RULE_VALUES = ["GP25", "100", "45", "&H1000", "4", "3", "256", "115200", "GP0", "GP1",
               "250", "GP4", "GP5", "GP15", "&H05", "&H48", "16", "30", "1", "GP16"]

MODULE_LINES = 100  # every module is exactly this long
INCLUDE_FILES = 5
INCLUDE_LINES = 40


def rule_value(k):
    return RULE_VALUES[k] if k < len(RULE_VALUES) else str(7 * k)


def c_value(value):
    """An MMBasic value as a C constant: &H hexadecimal, a pin name as a number."""
    if value.startswith("&H"):
        return "0x" + value[2:]
    if value.startswith("GP"):
        return value[2:]
    return value


# One kind of line, in both languages: (MMBasic, C). n numbers the line, r picks a rule
# name, v a variable.
def code_lines(n, names=RULE_NAMES):
    r = names[n % len(names)]
    v = n % 17
    return [
        (f"  x{v} = ({r} + {n % 1000}) * 2", f"  x{v} = ({r} + {n % 1000}) * 2;"),
        (f"  PRINT \"Value {n}: \"; x{v}, {r}", f"  printf(\"Value {n}: %d %d\\n\", x{v}, {r});"),
        (f"  IF x{v} > {r} THEN GOSUB Alarm   ' check the limit",
         f"  if (x{v} > {r}) alarm();   // check the limit"),
        (f"  PIN({r}) = x{v} MOD 2 ' toggle the pin", f"  pin({r}) = x{v} % 2; // toggle the pin"),
        (f"  s$ = \"item \" + STR$({n}) + \" of \" + STR$({r})",
         f"  snprintf(s, sizeof s, \"item %d of %d\", {n}, {r});"),
        (f"  total = total + samples%(x{v} MOD {r}) ' running sum",
         f"  total = total + samples[x{v} % {r}]; // running sum"),
        (f"  PAUSE {r}", f"  pause({r});"),
        (f"  PRINT \"It's \"; x{v}; \" at \"; {r} ' quoted 'apostrophe'",
         f"  printf(\"It's %d at %d\\n\", x{v}, {r}); // quoted 'apostrophe'"),
    ]


def comment_line(n):
    return (f"' read sensor {n % 97} and scale the reading by the factor",
            f"// read sensor {n % 97} and scale the reading by the factor")


def indented_comment_line(n):
    return (f"  ' step {n % 13}: wait for the value to settle", f"  // step {n % 13}: wait for the value to settle")


EMPTY = ("", "")

# The filler pattern of a module body: four code lines, two with a trailing comment
# among them, a comment line, an indented comment and an empty line in ten.
FILLER = ["code", "code", "comment", "code", "empty", "code", "indented", "code", "code", "empty"]


def filler_line(kind, n, names=RULE_NAMES):
    if kind == "code":
        return code_lines(n, names)[n % 8]
    if kind == "comment":
        return comment_line(n)
    if kind == "indented":
        return indented_comment_line(n)
    return EMPTY


def header():
    """The first lines: the target, the rules, the defines."""
    lines = [("'target COM3", "// target COM3"),
             ("' generated benchmark program", "// generated benchmark program"),
             ("#DEFINE FAST", "#define FAST"),
             ("#DEFINE SENSORS", "#define SENSORS"),
             EMPTY]
    for k, name in enumerate(RULE_NAMES):
        value = rule_value(k)
        lines.append((f"#REPLACE {name} {value}", f"#define {name} {c_value(value)}"))
    lines.append(EMPTY)
    return lines


def ifdef_block(m, names=RULE_NAMES):
    name = ["FAST", "DEBUG", "SENSORS", f"FEATURE{m - 1}"][m % 4]
    return [
        (f"#IFDEF {name}", f"#ifdef {name}"),
        (f"  PRINT \"{name.lower()} path {m}\"", f"  puts(\"{name.lower()} path {m}\");"),
        code_lines(m, names)[0],
        ("#ELSE", "#else"),
        (f"  PRINT \"plain path {m}\" ' without {name}", f"  puts(\"plain path {m}\"); // without {name}"),
        ("#ENDIF", "#endif"),
    ]


def ifndef_block(m):
    return [
        (f"#IFNDEF FEATURE{m}", f"#ifndef FEATURE{m}"),
        (f"  PRINT \"feature {m} off\"", f"  puts(\"feature {m} off\");"),
        ("#ENDIF", "#endif"),
    ]


def include_line(m):
    k = m // 5 % INCLUDE_FILES + 1
    return [(f"#INCLUDE \"inc{k}.inc\"", f"#include \"inc{k}.h\"")]


def library_section(m):
    lines = [("#LIBRARYSTART", "#ifdef LIBRARY_SECTION"),
             (f"SUB Lib{m}(a, b) ' library routine", f"void lib{m}(int a, int b) {{ // library routine")]
    lines += [code_lines(m + k)[k % 8] for k in range(8)]
    lines += [("END SUB", "}"), ("#LIBRARYEND", "#endif")]
    return lines


def block_comment(m):
    return [(f"/* module {m} notes", f"/* module {m} notes"),
            ("the sensor is read every second", "the sensor is read every second"),
            (f"#DEFINE UNUSED{m} is still read here", f"#define UNUSED{m} is still read here"),
            ("the values are kept in the buffer", "the values are kept in the buffer"),
            ("*/ end of notes", "*/ /* end of notes */")]


def pio_block(m):
    """A PIO program in the form of the examples, and a C table of its words. The
    side-set programs run on PIO block 1: a machine keeps its side-set setting."""
    sm = m // 10 % 4
    pio = 0 if m % 10 == 0 else 1
    if pio == 0:
        body = [(".wrap_target", "0xe001, /* .wrap_target */"),
                ("    set pins, 1   [31]   ' LED on", "0xff01, /* set pins, 1 [31] LED on */"),
                ("    nop           [31]", "0xbf42, /* nop [31] */"),
                ("    set pins, 0   [31]   ' LED off", "0xff00, /* set pins, 0 [31] LED off */"),
                ("    nop           [31]", "0xbf42, /* nop [31] */"),
                (".wrap", "/* .wrap */")]
        setup = [(".set_base 25", "/* .set_base 25 */"), (".set_count 1", "/* .set_count 1 */")]
    else:
        body = [(f"start{m}:", f"/* start{m}: */"),
                ("    set x, 7      side 1     ' count 8 periods", "0xf027, /* set x, 7 side 1 */"),
                (f"loop{m}:", f"/* loop{m}: */"),
                (f"    jmp x-- loop{m}  side 1 [3]", "0x1341, /* jmp x-- loop side 1 [3] */"),
                (f"    jmp start{m}     side 0", "0x0000, /* jmp start side 0 */"),
                (".wrap", "/* .wrap */")]
        setup = [(".side_set 2", "/* .side_set 2 */"), (".sideset_base 16", "/* .sideset_base 16 */")]
    return ([("#PIOSTART", f"static const unsigned short pio_program{m}[] = {{"),
             (f".pio {pio}", f"/* .pio {pio} */"),
             (f".sm {sm}", f"/* .sm {sm} */"),
             (f".program prog{m}", f"/* .program prog{m} */"),
             (".frequency 2000", "/* .frequency 2000 */")]
            + setup + body + [("#PIOEND", "};")])


def module(m, pio_every=False):
    """Lines of module m, exactly MODULE_LINES of them; a PIO block in two modules of
    ten, or in every one."""
    lines = [(f"' ---- module {m} ----", f"// ---- module {m} ----"),
             (f"#DEFINE FEATURE{m}", f"#define FEATURE{m}"),
             (f"SUB Task{m}(a, b)", f"void task{m}(int a, int b) {{")]
    lines += ifdef_block(m)
    lines += ifndef_block(m)
    if m % 5 == 2:
        lines += include_line(m)
    if m % 10 == 4:
        lines += library_section(m)
    if m % 10 == 8:
        lines += block_comment(m)
    if pio_every or m % 10 in (0, 6):
        lines += pio_block(m)
    tail = [("END SUB", "}"), EMPTY]
    n = m * MODULE_LINES
    while len(lines) < MODULE_LINES - len(tail):
        lines.append(filler_line(FILLER[len(lines) % len(FILLER)], n + len(lines)))
    return lines + tail


def program(line_count, pio_every=False):
    """The (MMBasic, C) pairs of a program of line_count lines."""
    lines = header()
    m = 0
    while len(lines) + MODULE_LINES <= line_count:
        lines += module(m, pio_every)
        m += 1
    n = len(lines)
    while len(lines) < line_count:
        lines.append(filler_line(FILLER[len(lines) % len(FILLER)], n + len(lines)))
    return lines[:line_count]


def without_pio(lines):
    """Every line of a PIO block becomes a code line."""
    result, inside = [], False
    for n, (basic, c) in enumerate(lines):
        starts = basic.startswith("#PIOSTART")
        inside = inside or starts
        result.append(code_lines(n)[n % 8][0] if inside else basic)
        if basic.startswith("#PIOEND"):
            inside = False
    return result


def without_rules(lines):
    return [f"' rule {b.split()[1]} left out" if b.startswith("#REPLACE") else b for b, _ in lines]


def fill_to(lines, line_count, line):
    """lines cut or padded with line(n) to exactly line_count lines."""
    lines = lines[:line_count]
    while len(lines) < line_count:
        lines.append(line(len(lines)))
    return lines


# Twenty rules whose replacement holds their word: W1 becomes W1_V ("_" is no delimiter,
# so the new text is not found again).
OWN_WORD_RULES = 20


def own_word_rules(line_count):
    """The twenty rules, then code that uses their words all over, among ordinary lines."""
    lines = [f"#REPLACE W{k} W{k}_V" for k in range(1, OWN_WORD_RULES + 1)] + [""]

    def word(n):
        return f"W{n % OWN_WORD_RULES + 1}"

    def line(n):
        if n % len(FILLER) not in (0, 3, 7):  # three of the six code lines in ten use the words
            return filler_line(FILLER[n % len(FILLER)], n)[0]
        return [f"  x{n % 17} = ({word(n)} + {word(n + 7)}) * {n % 1000} ' {word(n + 3)} scaled",
                f"  PRINT \"{word(n + 5)} is \"; {word(n)}, {word(n + 11)}",
                f"  IF x{n % 17} > {word(n)} THEN total = total - {word(n + 2)}"][n // 2 % 3]
    return fill_to(lines, line_count, line)


def uppercase_baud_text(line_count):
    """One rule, #REPLACE BAUD0 100, over uppercase code that uses BAUD0: the text holds
    no lowercase b, the other case of the word's first letter."""
    def line(n):
        v = n % 17
        return ["  X{v} = BAUD0 * {k} + Y{v}", "  PRINT \"RATE {n}: \"; BAUD0, X{v}",
                "' SET THE RATE OF PORT {k}", "", "  IF X{v} > BAUD0 THEN GOSUB ALARM ' CHECK THE RATE",
                "  SETPIN GP{p}, DOUT", "  PAUSE BAUD0 / 1000", "  ' WAIT FOR THE LINE TO SETTLE",
                "  S$ = \"PORT \" + STR$({n}) + \" AT \" + STR$(BAUD0)", ""][n % 10].format(
                    n=n, v=v, k=n % 1000, p=n % 29)
    lines = fill_to(["#REPLACE BAUD0 100", ""], line_count, line)
    assert not any("b" in text for text in lines)
    return lines


def back_to_back_pio_blocks(line_count):
    """PIO blocks one after another, all on PIO block 0, state machine 0, each with labels
    of its own names and jumps to them."""
    lines = []
    k = 0
    while len(lines) + 11 <= line_count:
        lines += ["#PIOSTART", ".pio 0", ".sm 0", f".program blk{k}",
                  f"start{k}:", "    set x, 7", f"loop{k}:", f"    jmp x-- loop{k}", f"    jmp start{k}",
                  ".wrap", "#PIOEND"]
        k += 1
    return fill_to(lines, line_count, lambda n: "' after the blocks")


def one_line_of_groups(group_count):
    """One PIO block whose .program line carries group_count "(x)" remarks: the first
    reading takes that line apart, group by group, where an instruction line is only
    split into words."""
    return ["#PIOSTART", ".pio 0", ".sm 0", ".program groups " + " ".join(["(x)"] * group_count),
            "    set x, 1", "#PIOEND"]


def chains_of_defines(line_count):
    """A chain of defines each using the one before twice, and a long define read in
    the lines after it, between defines that no value names: each define's value is read
    once, not once for every use (2^32 times for the chain)."""
    lines = ["#PIOSTART", ".pio 0", ".sm 0", ".program defines", ".define D0 1"]
    lines += [f".define D{i} (D{i - 1} + D{i - 1})" for i in range(1, 33)]
    lines += [".define LONG (" + " + ".join(["1"] * max(1, line_count // 10)) + ")", "    set x, (D32 & 1)"]
    k = 0
    while len(lines) + 4 <= line_count - 1:
        lines += [f".define K{k} {k}", ".origin (LONG & 7)", "    set x, (LONG & 7)", "    set y, (D32 & 7)"]
        k += 1
    return fill_to(lines + ["#PIOEND"], line_count, lambda n: "' after the block")


# The simulation input: eight state machines, four on each PIO block, whose programs keep
# toggling their pins for the whole run, and the cycles #PIOSIM asks for.
SIM_CYCLES = 100_000
SIM_TX_WORDS = 800  # shift_out takes one every 128 cycles: enough for 102,400
SIM_TX_WORDS_A_LINE = 16


def sim_tx_lines(count):
    """.sim_tx lines of count words from a multiplicative hash: an irregular pattern."""
    words = [f"0x{(k * 2654435761 + 0x5A5A5A5A) & 0xFFFFFFFF:08X}" for k in range(count)]
    return [".sim_tx " + " ".join(words[k:k + SIM_TX_WORDS_A_LINE]) for k in range(0, count, SIM_TX_WORDS_A_LINE)]


# (PIO block, machine, name, directives, body) of each machine, placed one after another in
# its block's instruction memory: loops of SET and jumps, side-set square waves, OUT with
# autopull from the .sim_tx words, MOV, PULL NOBLOCK from X, and IN with autopush and PUSH,
# so that RX words appear. None of them waits for anything.
SIM_MACHINES = [
    (0, 0, "blink", [".set_base 0", ".set_count 1"],
     ["    set pindirs, 1", ".wrap_target", "    set pins, 1   [7]", "    set x, 5      [7]", "on:",
      "    jmp x-- on    [7]", "    set pins, 0   [7]", "    set x, 5      [7]", "off:", "    jmp x-- off   [7]",
      ".wrap"]),
    (0, 1, "square", [".side_set 1", ".sideset_base 1", ".set_base 1", ".set_count 1"],
     ["    set pindirs, 1 side 0", "start:", "    set x, 7       side 1", "high:", "    jmp x-- high   side 1 [3]",
      "    set x, 7       side 0", "low:", "    jmp x-- low    side 0 [3]", "    jmp start      side 0"]),
    (0, 2, "shift_out", [".out_base 2", ".out_count 2", ".set_base 2", ".set_count 2", ".autopull 1",
                         ".pull_threshold 32", ".out_shiftdir 1"] + sim_tx_lines(SIM_TX_WORDS),
     ["    set pindirs, 3", ".wrap_target", "    out pins, 2   [7]", ".wrap"]),
    (0, 3, "sample", [".side_set 1", ".sideset_base 4", ".set_base 4", ".set_count 1", ".in_base 0", ".autopush 1",
                      ".push_threshold 32"],
     ["    set pindirs, 1  side 0", ".wrap_target", "    in pins, 4      side 1 [7]", "    in null, 4      side 0 [7]",
      ".wrap"]),
    (1, 0, "toggle", [".set_base 8", ".set_count 1", ".out_base 8", ".out_count 1"],
     ["    set pindirs, 1", ".wrap_target", "    mov x, ~x     [5]", "    mov pins, x   [9]", ".wrap"]),
    (1, 1, "two_sides", [".side_set 3 opt", ".sideset_base 9", ".set_base 9", ".set_count 2"],
     ["    set pindirs, 3  side 0", ".wrap_target", "    set x, 3        side 1", "first:", "    jmp x-- first   [3]",
      "    set x, 3        side 2", "second:", "    jmp x-- second  [3]", "    nop             side 3 [3]", ".wrap"]),
    (1, 2, "pattern", [".set_base 11", ".set_count 1", ".out_base 11", ".out_count 1"],
     ["    set pindirs, 1", "    set x, 10", ".wrap_target", "    pull noblock", "    out pins, 1   [3]",
      "    out pins, 1   [3]", "    out pins, 1   [3]", "    out pins, 1   [3]", ".wrap"]),
    (1, 3, "count", [".side_set 1", ".sideset_base 12", ".set_base 12", ".set_count 1"],
     ["    set pindirs, 1  side 0", ".wrap_target", "    in x, 16        side 1 [15]", "    jmp x-- next    side 0 [15]",
      "next:", "    push block      side 0 [15]", ".wrap"]),
]


def sim_program(with_sim=True):
    """The eight machines' blocks, after #PIOSIM (or, for the baseline, without it)."""
    lines = ["' eight state machines for the simulation"] + ([f"#PIOSIM {SIM_CYCLES}"] if with_sim else []) + [""]
    origins = [0, 0]
    for pio, sm, name, directives, body in SIM_MACHINES:
        lines += ["#PIOSTART", f".pio {pio}", f".sm {sm}", f".program {name}", f".origin {origins[pio]}",
                  ".frequency 1000000"]
        lines += directives + body + ["#PIOEND", ""]
        origins[pio] += sum(1 for line in body if line.startswith("    "))
    return lines + ["PRINT \"eight state machines are running\"", "DO", "  PAUSE 1000", "LOOP"]


# The typical program: a few rules, one include, one PIO block, in routines of this length.
TYPICAL_SIZES = (300, 2000, 10_000)
TYPICAL_RULES = 5
TYPICAL_ROUTINE_LINES = 50


def typical_program(line_count):
    """The (MMBasic, C) pairs of a typical program of line_count lines."""
    names = RULE_NAMES[:TYPICAL_RULES]
    lines = [("'target COM3", "// target COM3"), ("' a typical program", "// a typical program"),
             ("#DEFINE FAST", "#define FAST"), EMPTY]
    lines += [(f"#REPLACE {name} {rule_value(k)}", f"#define {name} {c_value(rule_value(k))}")
              for k, name in enumerate(names)]
    lines += [EMPTY] + include_line(0) + [EMPTY] + pio_block(6) + [EMPTY]
    m = 0
    while len(lines) + TYPICAL_ROUTINE_LINES <= line_count:
        body = [(f"SUB Task{m}(a, b)", f"void task{m}(int a, int b) {{")] + ifdef_block(m, names)
        n = m * TYPICAL_ROUTINE_LINES
        while len(body) < TYPICAL_ROUTINE_LINES - 2:
            body.append(filler_line(FILLER[len(body) % len(FILLER)], n + len(body), names))
        lines += body + [("END SUB", "}"), EMPTY]
        m += 1
    return fill_to(lines, line_count, lambda n: filler_line(FILLER[n % len(FILLER)], n, names))


def include_file(k):
    pairs = [(f"' ---- inc{k}: shared routines ----", f"// ---- inc{k}: shared routines ----"),
             (f"SUB Shared{k}(a)", f"void shared{k}(int a) {{")]
    n = 1_000_000 + k * 100
    while len(pairs) < INCLUDE_LINES - 2:
        pairs.append(filler_line(FILLER[len(pairs) % len(FILLER)], n + len(pairs)))
    return pairs + [("END SUB", "}"), EMPTY]


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))


def write_c_lines(path, lines):
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("".join(line + "\n" for line in lines))


def write_inputs(folder, line_count):
    pairs = program(line_count)
    write_lines(os.path.join(folder, f"prog{line_count}.bas"), [b for b, _ in pairs])
    write_lines(os.path.join(folder, f"prog{line_count}_nopio.bas"), without_pio(pairs))
    write_lines(os.path.join(folder, f"prog{line_count}_norules.bas"), without_rules(pairs))
    write_c_lines(os.path.join(folder, f"prog{line_count}.c"), [c for _, c in pairs])


def write_shape_inputs(folder, size):
    """The inputs of the shapes that stress one part of the run, at one size."""
    write_lines(os.path.join(folder, f"prog{size}_piodense.bas"), [b for b, _ in program(size, pio_every=True)])
    write_lines(os.path.join(folder, f"ownword{size}.bas"), own_word_rules(size))
    write_lines(os.path.join(folder, f"baud{size}.bas"), uppercase_baud_text(size))
    write_lines(os.path.join(folder, f"pioblocks{size}.bas"), back_to_back_pio_blocks(size))
    write_lines(os.path.join(folder, f"groups{size}.bas"), one_line_of_groups(size))
    write_lines(os.path.join(folder, f"defines{size}.bas"), chains_of_defines(size))


def write_typical_inputs(folder, line_count):
    pairs = typical_program(line_count)
    write_lines(os.path.join(folder, f"typical{line_count}.bas"), [b for b, _ in pairs])
    write_c_lines(os.path.join(folder, f"typical{line_count}.c"), [c for _, c in pairs])


def write_sim_inputs(folder):
    write_lines(os.path.join(folder, "sim.bas"), sim_program())
    write_lines(os.path.join(folder, "sim_nosim.bas"), sim_program(with_sim=False))


# One line of this many zero bytes (a sparse file), as an include and as the whole
# source: the shape in which a copy of a line costs the most memory.
LONG_LINE_BYTES = 256 * 2**20


def write_long_line_inputs(folder):
    for name in ("longline.inc", "longline.bas"):
        with open(os.path.join(folder, name), "wb") as sparse:
            sparse.truncate(LONG_LINE_BYTES)
    write_lines(os.path.join(folder, "longline_include.bas"), ["#INCLUDE \"longline.inc\""])


def write_include_files(folder):
    for k in range(1, INCLUDE_FILES + 1):
        pairs = include_file(k)
        write_lines(os.path.join(folder, f"inc{k}.inc"), [b for b, _ in pairs])
        write_c_lines(os.path.join(folder, f"inc{k}.h"), [c for _, c in pairs])


def main(argv):
    if argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    # An option is not a folder: a mistyped one would get hundreds of megabytes of inputs.
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    sizes = [int(a) for a in argv[2:]] or list(DEFAULT_SIZES)
    os.makedirs(folder, exist_ok=True)
    write_include_files(folder)
    for line_count in sizes:
        write_inputs(folder, line_count)
        write_shape_inputs(folder, line_count)
    for line_count in TYPICAL_SIZES:
        write_typical_inputs(folder, line_count)
    write_sim_inputs(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
