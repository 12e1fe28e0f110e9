#!/usr/bin/env python3
"""differential.py BINARY (PIOASM | --pioasm-builder SCRIPT) [--version 0|1] [--seed N]
                  [--count N] [--case N] [--show N] [--keep]

Writes random PIO programs in the syntax of the SDK's assembler, assembles each with
pioasm (-o json) and with BINARY (under "#PASMCFG pioasm", in a fresh sandbox), and
checks that the two agree: either both accept, every instruction word is the same (a jmp
target relocated by the program's start address, since pioasm's targets are relative to
the program and this assembler's labels are absolute) and the last program's wrap and side-set
are what the PIO INIT MACHINE line configures; or both reject. Most programs are meant to
be valid; a few carry one fault that both must reject.

--version 1 writes, in about two cases of three, version 1 programs for the RP2350
(under "#PASMCFG rp2350" or a .pio_version line, assembled with pioasm -v 1 or by that
line) with its instructions and FIFO modes, and in the others RP2040 programs; both with
the directives .in, .out, .set, .fifo and .mov_status. It also compares the last
program's register fields that these set, as pioasm's C header configures them (-o
c-sdk), laid out for the chip. Some of its cases are what BINARY rejects by design
although pioasm takes them: only BINARY's rejection is checked there.

Case N of seed S is drawn from its own random generator, so "--seed S --case N" repeats
one case alone (with --version 1 if it came from that run). --pioasm-builder runs a
script that builds pioasm and prints its path; when that script is missing or fails, the
run is skipped (exit status 77). Exit status 0 only when every case agrees, 1 when some
do not, 2 on a usage error."""
import argparse, collections, json, os, random, re, shutil, subprocess, sys, tempfile, time
from concurrent.futures import ThreadPoolExecutor

SKIPPED = 77

# Names never differ only in letter case (BINARY reads them without regard to it), are
# no PIO keywords, and no name is in two pools.
LABELS = ("loop", "top", "again", "bitloop", "wait_lo", "wait_hi", "send", "recv", "done",
          "tick", "start_bit", "hold")
DEFINES = ("T1", "T2", "BITS", "COUNT", "HALF", "PIN_N", "IRQ_N", "SIDE_V", "FRAME")
GLOBALS = ("G_BASE", "G_DELAY", "G_IRQ")
PROGRAM_NAMES = ("blink", "uart_tx", "uart_rx", "pwm", "counter", "shifter")

COMMENT_WORDS = ("count", "the", "bits", "edge", "low", "high", "x: jmp 3", "set x, 99",
                 "[31]", "*", "/", "side 7")
# Only inside a comment to the end of the line, where they open or close nothing.
LINE_COMMENT_WORDS = COMMENT_WORDS + ("/* not a block", "*/", "// twice", "; again")

JMP_CONDITIONS = ("", "!x", "x--", "!y", "y--", "x!=y", "pin", "!osre")
JMP_SPACED = {"!x": "! x", "x--": "x --", "!y": "! y", "y--": "y --", "x!=y": "x != y",
              "!osre": "! osre"}
IN_SOURCES = ("pins", "x", "y", "null", "isr", "osr")
OUT_DESTINATIONS = ("pins", "x", "y", "null", "pindirs", "pc", "isr", "exec")
MOV_DESTINATIONS = ("pins", "x", "y", "exec", "pc", "isr", "osr")
MOV_SOURCES = ("pins", "x", "y", "null", "status", "isr", "osr")
SET_DESTINATIONS = ("pins", "x", "y", "pindirs")

# Faults that both assemblers must reject: (name, instruction text). The program fills in
# {delay_limit} and {side_limit} (one past its longest delay and its largest side value)
# and {length} (its number of instructions).
FAULTS = (
    ("set value 32", "set x, 32"),
    ("in count 0", "in x, 0"),
    ("out count 33", "out pins, 33"),
    ("irq 8", "irq 8"),
    ("wait gpio 32", "wait 1 gpio 32"),
    ("wait irq 8", "wait 0 irq 8"),
    ("negative set value", "set y, (-1)"),
    ("delay too long", "nop [{delay_limit}]"),
    ("side value too big", "nop side {side_limit}"),
    (".word 0x10000", ".word 0x10000"),
    ("wait polarity (2)", "wait (2) irq 7"),
    ("wait polarity 2", "wait 2 gpio 3"),
    ("mistyped 0b12", "set x, 0b12"),
    ("unbracketed + 1", "set x, 3 + 1"),
    ("unbracketed + 1 in in", "in pins, 2 + 1"),
    ("unclosed (", "set x, (3 + 1"),
    ("unclosed ( in a delay", "nop [(2]"),
    ("jmp past the program", "jmp {length}"),
)
# Faults in the order of a program's lines, which the writer makes itself. (An
# instruction before the first .program is no fault here: blocks of this dialect need no
# .program.)
LAYOUT_FAULTS = ("program named twice", "label named like a define", ".side_set after an instruction",
                 ".origin after an instruction", ".wrap_target after the last instruction",
                 ".wrap twice")


# --- Expressions, read as pioasm reads them --------------------------------------------

# Binding of the binary operators, loosest first. A prefix "-" binds like the binary one
# (its operand takes only tighter operators: -1 & 3 is -(1 & 3)), and a prefix "::" is
# looser than all of them (::1 + 2 reverses 3).
BINARY_LEVEL = {"<<": 1, ">>": 1, "+": 2, "-": 2, "*": 3, "/": 3, "&": 4, "|": 4, "^": 4}
TOKEN_RE = re.compile(r"\s*(0[xX][0-9A-Fa-f]+|0[bB][01]+|\d+|[A-Za-z_]\w*|<<|>>|::|[-+*/&|^()])")
INT_MIN, INT_MAX = -(1 << 31), (1 << 31) - 1


class Undefined(Exception):
    """The expression has no value pioasm could be relied on for: a division by zero, a
    32-bit overflow, a shift by less than 0 or more than 31, or an unknown name."""


def reverse_bits(v):
    return int("{:032b}".format(v & 0xFFFFFFFF)[::-1], 2)


def signed(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def evaluate(text, names):
    """The value of an expression as pioasm computes it, or Undefined."""
    tokens, pos = [], 0
    while pos < len(text.rstrip()):
        m = TOKEN_RE.match(text, pos)
        if not m:
            raise Undefined(text)
        tokens.append(m.group(1))
        pos = m.end()
    at = [0]

    def peek():
        return tokens[at[0]] if at[0] < len(tokens) else None

    def take():
        at[0] += 1
        return tokens[at[0] - 1]

    def checked(v):
        if not INT_MIN <= v <= INT_MAX:
            raise Undefined(text)
        return v

    def apply(op, a, b):
        if op in ("<<", ">>"):
            if not 0 <= b <= 31 or (op == "<<" and a < 0):
                raise Undefined(text)
            return checked(a << b) if op == "<<" else a >> b
        if op == "/":
            if b == 0:
                raise Undefined(text)
            q = abs(a) // abs(b)
            return checked(q if (a < 0) == (b < 0) else -q)
        return checked({"+": a + b, "-": a - b, "*": a * b, "&": a & b, "|": a | b,
                        "^": a ^ b}[op])

    def operand():
        t = take() if peek() is not None else None
        if t == "-":
            return checked(-expression(BINARY_LEVEL["-"] + 1))
        if t == "::":
            return signed(reverse_bits(expression(1)))
        if t == "(":
            v = expression(0)
            if take() != ")":
                raise Undefined(text)
            return v
        if t is None or t in BINARY_LEVEL or t == ")":
            raise Undefined(text)
        if t[:2] in ("0x", "0X"):
            return checked(int(t[2:], 16))
        if t[:2] in ("0b", "0B"):
            return checked(int(t[2:], 2))
        if t.isdigit():
            return checked(int(t))
        if t not in names:
            raise Undefined(text)
        return names[t]

    def expression(min_level):
        v = operand()
        while peek() in BINARY_LEVEL and BINARY_LEVEL[peek()] >= min_level:
            op = take()
            v = apply(op, v, expression(BINARY_LEVEL[op] + 1))
        return v

    try:
        v = expression(0)
    except IndexError:
        raise Undefined(text)
    if peek() is not None:
        raise Undefined(text)
    return v


# --- The generator ---------------------------------------------------------------------

class ProgramWriter:
    """Writes one .program: its directives, labels, defines and instructions."""

    def __init__(self, rng, name, start, length, global_defines, fault=None, layout_fault=None):
        self.rng, self.name, self.start, self.length = rng, name, start, length
        self.names = dict(global_defines)   # every define visible here -> its value
        self.local_defines = []         # [(name, line)]
        self.origin = None              # the text of .origin's value
        self.case = rng.choice((str.lower,) * 8 + (str.upper, str.capitalize))
        self.side_bits, self.side_opt, self.side_pindirs = 0, False, False
        if rng.random() < 0.4 or (fault and "{side_limit}" in fault):
            self.side_opt = rng.random() < 0.5
            self.side_bits = rng.randint(1, 4 if self.side_opt else 5)
            self.side_pindirs = rng.random() < 0.2
        self.delay_limit = (1 << (5 - self.side_bits - self.side_opt)) - 1
        # The faulty instruction: (its index, its text).
        self.fault = fault and (rng.randrange(length),
                                fault.format(delay_limit=self.delay_limit + 1,
                                             side_limit=1 << self.side_bits, length=length))
        # Numeric jump targets, define names and expressions as jump targets count from
        # the program's first address under "#PASMCFG pioasm", as in pioasm.
        self.numeric_jumps = True
        self.layout_fault = layout_fault
        # Lines a subclass adds: right below .program, among the settings above the
        # instructions, right above the first instruction, and right below it.
        self.head_first, self.head_extra, self.before_first, self.after_first = [], [], [], []

    def kw(self, word):
        return self.case(word)

    def chance(self, p):
        return self.rng.random() < p

    # Values -------------------------------------------------------------------------

    def literal(self, v):
        r = self.rng.random()
        if v < 0 or r < 0.55:
            return str(v)
        if r < 0.8:
            digits = "%x" % v if self.chance(0.5) else "%X" % v
            return self.rng.choice(("0x", "0x", "0X")) + digits
        return self.rng.choice(("0b", "0b", "0B")) + bin(v)[2:]

    def atom(self):
        if self.names and self.chance(0.15):
            return self.rng.choice(sorted(self.names))
        if self.chance(0.05):
            # A reversed literal: ::0x20000000 is 4.
            return "::0x%X" % reverse_bits(2 * self.rng.randint(1, 7))
        return self.literal(self.rng.choice((0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 12, 16, 31)))

    def expression_text(self, depth):
        """A random expression, read by the evaluator to find its value."""
        r = self.rng.random()
        if depth <= 0 or r < 0.3:
            return self.atom()
        if r < 0.75:
            op = self.rng.choice(tuple(BINARY_LEVEL))
            left, right = self.expression_text(depth - 1), self.expression_text(depth - 1)
            gap = " " if self.chance(0.7) or right.startswith("-") else ""
            return left + gap + op + gap + right
        if r < 0.85:
            inner = self.expression_text(depth - 1)
            return ("- " if inner.startswith("-") else "-") + inner   # "--" reads as x--'s
        if r < 0.9:
            return self.rng.choice(("::", ":: ")) + self.expression_text(depth - 1)
        inner = self.expression_text(depth - 1)
        return "( " + inner + " )" if self.chance(0.2) else "(" + inner + ")"

    def expression(self, lo, hi):
        """An expression (without brackets around it) whose value lies in lo..hi."""
        for _ in range(60):
            text = self.expression_text(self.rng.randint(1, 3))
            try:
                if lo <= evaluate(text, self.names) <= hi:
                    return text
            except Undefined:
                pass
        return self.literal(self.rng.randint(lo, hi)) + " + 0"

    def define(self, v):
        """The name of a new define holding v (v itself once every name is taken)."""
        taken = set(self.names)
        free = [n for n in DEFINES if n not in taken]
        if not free:
            return self.literal(v)
        name = self.rng.choice(free)
        public = self.kw("public") + " " if self.chance(0.3) else ""
        self.local_defines.append((name, "%s %s%s %s" % (self.kw(".define"), public, name,
                                                       self.value(v, v, defines=False))))
        self.names[name] = v
        return name

    def value(self, lo, hi, defines=True):
        """A value at an operand's place: a number, a define's name or a bracket."""
        r = self.rng.random()
        # The ends of the range now and then, small values more often than large ones.
        v = hi if r < 0.1 else lo if r < 0.15 else \
            self.rng.randint(lo, hi) if r < 0.55 else self.rng.randint(lo, min(hi, lo + 7))
        r = self.rng.random()
        if r < 0.45:
            return self.literal(v)
        if r < 0.6 and defines:
            fits = sorted(n for n, x in self.names.items() if lo <= x <= hi)
            return self.rng.choice(fits) if fits and self.chance(0.5) else self.define(v)
        if r < 0.7:
            return "((%s))" % self.literal(v) if self.chance(0.2) else "(%s)" % self.literal(v)
        return "(%s)" % self.expression(lo, hi)

    # Instructions ---------------------------------------------------------------------

    def comma(self):
        return "," if self.chance(0.6) else ""

    def jmp_target(self, labels):
        if labels and (not self.numeric_jumps or self.chance(0.6)):
            return self.rng.choice(labels)
        if self.numeric_jumps:
            return self.value(0, self.length - 1)
        return None

    def instruction(self, index, labels):
        """One instruction as a list of tokens (a token may end with a comma)."""
        kinds = ("nop", "jmp", "jmp", "wait", "in", "out", "push", "pull", "mov", "mov", "irq",
                 "set", "set")
        # pioasm wants a side value on every word under a side-set that is not optional,
        # and .word takes none.
        if not self.side_bits or self.side_opt:
            kinds += (".word",)
        kind = self.rng.choice(kinds)
        kw = self.kw
        if kind == "nop":
            return [kw("nop")]
        if kind == "jmp":
            target = self.jmp_target(labels)
            if target is None:
                return [kw("nop")]
            cond = self.rng.choice(JMP_CONDITIONS)
            if cond in JMP_SPACED and self.chance(0.2):
                cond = JMP_SPACED[cond]
            return [kw("jmp")] + ([kw(cond) + self.comma()] if cond else []) + [target]
        if kind == "wait":
            polarity = self.rng.choice(("", "0", "1", "(0)", "(1)"))
            source = self.rng.choice(("gpio", "pin", "irq"))
            number = self.value(0, 7 if source == "irq" else 31)
            rel = [kw("rel")] if source == "irq" and self.chance(0.3) else []
            return [kw("wait")] + ([polarity] if polarity else []) + [kw(source) + self.comma(), number] + rel
        if kind in ("in", "out"):
            where = self.rng.choice(IN_SOURCES if kind == "in" else OUT_DESTINATIONS)
            return [kw(kind), kw(where) + self.comma(), self.value(1, 32)]
        if kind in ("push", "pull"):
            words = [kw(kind)]
            if self.chance(0.4):
                words.append(kw("iffull" if kind == "push" else "ifempty"))
            if self.chance(0.5):
                words.append(kw(self.rng.choice(("block", "noblock"))))
            return words
        if kind == "mov":
            op = self.rng.choice(("", "", "!", "~", "::"))
            source = kw(self.rng.choice(MOV_SOURCES))
            source = op + (" " if op and self.chance(0.3) else "") + source
            return [kw("mov"), kw(self.rng.choice(MOV_DESTINATIONS)) + self.comma(), source]
        if kind == "irq":
            mode = self.rng.choice(("", "set", "nowait", "wait", "clear"))
            rel = [kw("rel")] if self.chance(0.3) else []
            return [kw("irq")] + ([kw(mode)] if mode else []) + [self.value(0, 7)] + rel
        if kind == "set":
            return [kw("set"), kw(self.rng.choice(SET_DESTINATIONS)) + self.comma(), self.value(0, 31)]
        # A word with the opcode bits of a jmp would be relocated by pioasm's loader but
        # not here; away from address 0 only other words are written.
        low = 0 if self.start == 0 else 0x2000
        return [kw(".word"), self.value(low, 0xFFFF, defines=self.chance(0.5))]

    def tail(self, tokens):
        """The side-set value and the delay: either may come first."""
        parts = []
        if self.side_bits and (not self.side_opt or self.chance(0.5)):
            parts.append([self.kw("side"), self.value(0, (1 << self.side_bits) - 1)])
        if self.chance(0.3):
            r = self.rng.random()
            limit = self.delay_limit
            if r < 0.5:
                delay = self.literal(self.rng.randint(0, limit))
            elif r < 0.65:
                fits = sorted(n for n, x in self.names.items() if 0 <= x <= limit)
                delay = self.rng.choice(fits) if fits else self.define(self.rng.randint(0, limit))
            else:
                delay = self.expression(0, limit)
            parts.append(["[ %s ]" % delay if self.chance(0.15) else "[%s]" % delay])
        self.rng.shuffle(parts)
        return tokens + [t for p in parts for t in p]

    def comment_text(self, words=COMMENT_WORDS):
        return " ".join(self.rng.choice(words) for _ in range(self.rng.randint(1, 3)))

    def with_comments(self, tokens):
        """The instruction's line, with now and then a /* */ between its tokens and a
        comment at its end. Returns (line, whether it ends inside a /* comment)."""
        if len(tokens) > 1 and self.chance(0.08):
            at = self.rng.randint(1, len(tokens))
            tokens = tokens[:at] + ["/* %s */" % self.comment_text()] + tokens[at:]
        line = " ".join(tokens)
        r = self.rng.random()
        if r < 0.1:
            return line + "  // " + self.comment_text(LINE_COMMENT_WORDS), False
        if r < 0.17:
            return line + " ; " + self.comment_text(LINE_COMMENT_WORDS), False
        if r < 0.22:
            return line + " /* " + self.comment_text() + " */", False
        if r < 0.25:
            return line + " /* " + self.comment_text(), True
        return line, False

    def comment_lines(self):
        r = self.rng.random()
        if r < 0.5:
            return ["// " + self.comment_text(LINE_COMMENT_WORDS)]
        if r < 0.7:
            return ["; " + self.comment_text(LINE_COMMENT_WORDS)]
        if r < 0.85:
            return ["/* " + self.comment_text() + " */"]
        return ["/* " + self.comment_text(), "   " + self.comment_text(), "*/"]

    def lines(self):
        rng, kw = self.rng, self.kw
        n = self.length
        # Labels: the addresses they mark, decided first so that a jmp may go forward.
        marked = {}
        for name in rng.sample(LABELS, rng.randint(0, min(4, n))):
            marked.setdefault(rng.randrange(n), []).append(name)
        fault = self.layout_fault
        if fault == "label named like a define":
            taken = {l for names in marked.values() for l in names}
            marked.setdefault(0, []).append(rng.choice([l for l in LABELS if l not in taken]))
        labels = [l for names in marked.values() for l in names]
        wrap_target = wrap = None
        r = rng.random()
        if r < 0.5 or fault == ".wrap twice":
            wrap_target = rng.randrange(n)
            wrap = rng.randint(wrap_target, n - 1)
        elif r < 0.6:
            wrap_target = rng.randrange(n)
        elif r < 0.7:
            wrap = rng.randrange(n)
        if fault == ".wrap_target after the last instruction":
            wrap_target = None

        body = []   # per instruction: its line and the lines above and below it
        indent = rng.choice(("    ", "\t", "  ", ""))
        for i in range(n):
            group = []
            if self.chance(0.1):
                group += self.comment_lines()
            if i == wrap_target:
                group.append(kw(".wrap_target"))
            names = marked.get(i, [])
            glued = None
            for k, label in enumerate(names):
                text = (kw("public") + " " if self.chance(0.2) else "") + label + ":"
                if k == len(names) - 1 and self.chance(0.4):
                    glued = text
                else:
                    group.append(rng.choice(("", "  ")) + text)
            if self.fault and self.fault[0] == i:
                tokens = [self.fault[1]]
                if self.side_bits and not self.side_opt and "side" not in self.fault[1]:
                    tokens += [kw("side"), "0"]
            else:
                tokens = self.instruction(i, labels)
                if tokens[0].lower() != ".word":
                    tokens = self.tail(tokens)
            line, open_comment = self.with_comments(tokens)
            if glued and tokens[0].lower() == ".word":
                group.append(glued)    # pioasm takes no label on the line of a .word
                glued = None
            line = (glued + " " if glued else indent) + line
            if i == 0:
                group += self.before_first
            group.append(line)
            if open_comment:
                group.append(indent + "   " + self.comment_text() + " */")
            if i == wrap:
                group.append(kw(".wrap"))
                if fault == ".wrap twice":
                    group.append(kw(".wrap"))
            if self.chance(0.08):
                group.append("")
            body.append(group)

        head = [kw(".program") + " " + self.name] + self.head_first
        origin, side_set = None, None
        if self.origin is not None or fault == ".origin after an instruction":
            origin = kw(".origin") + " " + (self.origin or str(self.start))
        if self.side_bits or fault == ".side_set after an instruction":
            side_set = kw(".side_set") + " %d%s%s" % (max(self.side_bits, 1), " " + kw("opt") if self.side_opt else "",
                                                     " " + kw("pindirs") if self.side_pindirs else "")
        settings = [line for line in (origin, side_set) if line] + self.head_extra
        rng.shuffle(settings)
        for line, late in ((origin, ".origin after an instruction"), (side_set, ".side_set after an instruction")):
            if fault == late:
                settings.remove(line)
                body[0].append(line)
        head += settings
        body[0] += self.after_first
        if fault == "label named like a define":
            head.append("%s %s 1" % (kw(".define"), marked[0][-1]))
        if fault == ".wrap_target after the last instruction":
            body[-1].append(kw(".wrap_target"))
        # Most defines stand above the instructions, a few among them, perhaps below a
        # use: pioasm reads a define wherever it stands.
        for name, line in self.local_defines:
            if self.chance(0.75):
                head.append(line)
            else:
                body[rng.randrange(n)].append(line)
        return head + [l for lines in body for l in lines]


# --- Version 1 programs and the SDK 2.x directives ------------------------------------

# The FIFO modes of .fifo on each chip, and the modes under which an access has the FIFO
# it needs (None: no .fifo line, which is txrx).
FIFO_MODES = {"rp2040": ("txrx", "tx", "rx"),
              "rp2350": ("txrx", "tx", "rx", "txput", "txget", "putget")}
RX_FIFO_MODES = (None, "txrx", "rx")          # push, and .in ... auto
PULL_MODES = (None, "txrx", "tx", "txput", "txget", "putget")   # pull, and .out ... auto
PUT_MODES, GET_MODES = ("txput", "putget"), ("txget", "putget")
RP2350, RP2040, BOTH_CHIPS = ("rp2350",), ("rp2040",), ("rp2040", "rp2350")

# A fault of a version 1 case. place: "instruction" (one of the last program's
# instructions) or "directive" (above them); fifo: the .fifo modes it needs, () for any;
# chips: where it is written. The writer fills in {index} (y or 0..3), {high_index}
# (4..7; both also as expressions), {op} (a mov operator), {irq} (0..7), {gpio} (32..47), {level} (16..31),
# {tx_rx}, {neighbour} (prev or next), {prev_next} ("", "prev " or "next "), {polarity},
# {divider} and {v1_fifo}.
Fault = collections.namedtuple("Fault", "name text place fifo chips")
I, D = "instruction", "directive"
V1_FAULTS = (
    Fault("irq prev 8", "irq prev 8", I, (), RP2350),
    Fault("irq next wait 8", "irq next wait 8", I, (), RP2350),
    Fault("wait irq prev 8", "wait 1 irq prev 8", I, (), RP2350),
    Fault("jmppin + 4", "wait 1 jmppin + 4", I, (), RP2350),
    Fault("jmppin - 1", "wait 0 jmppin - 1", I, (), RP2350),
    Fault("rxfifo[8]", "mov rxfifo[8], isr", I, PUT_MODES, RP2350),
    Fault("rxfifo[x]", "mov osr, rxfifo[x]", I, GET_MODES, RP2350),
    Fault("put from x", "mov rxfifo[y], x", I, PUT_MODES, RP2350),
    Fault("get into x", "mov x, rxfifo[{index}]", I, GET_MODES, RP2350),
    Fault("put without a put mode", "mov rxfifo[{index}], isr", I, (None, "txrx", "tx", "rx", "txget"), RP2350),
    Fault("get without a get mode", "mov osr, rxfifo[{index}]", I, (None, "txrx", "tx", "rx", "txput"), RP2350),
    Fault("irq prev rel", "irq {neighbour} {irq} rel", I, (), RP2350),
    Fault("wait irq next rel", "wait 1 irq next {irq} rel", I, (), RP2350),
    Fault("wait gpio 48", "wait 1 gpio 48", I, (), RP2350),
    Fault("push without an RX FIFO", "push", I, ("tx", "txput", "txget", "putget"), RP2350),
    Fault("push with .fifo tx", "push", I, ("tx",), RP2040),
    Fault("autopush with a put or get mode", ".in 8 auto", D, ("txput", "txget", "putget"), RP2350),
    Fault(".in 0", ".in 0", D, (), RP2350),
    Fault(".in 33", ".in 33", D, (), RP2350),
    Fault(".in 8 on the RP2040", ".in 8 left", D, (), RP2040),
    Fault(".out 33", ".out 33", D, (), BOTH_CHIPS),
    Fault(".set 6", ".set 6", D, (), BOTH_CHIPS),
    Fault(".set (-1)", ".set (-1)", D, (), BOTH_CHIPS),
    Fault(".in threshold 33", ".in 32 left auto 33", D, (None,), BOTH_CHIPS),
    Fault(".out threshold 0", ".out 8 right auto 0", D, (), BOTH_CHIPS),
    Fault(".in auto before left", ".in 32 auto left", D, (None,), BOTH_CHIPS),
    Fault(".mov_status txfifo < 32", ".mov_status txfifo < 32", D, (), RP2350),
    Fault(".mov_status irq set 8", ".mov_status irq {prev_next}set 8", D, (), RP2350),
    Fault(".mov_status irq without set", ".mov_status irq 3", D, (), RP2350),
    Fault(".mov_status rxfifo > 3", ".mov_status rxfifo > 3", D, (), BOTH_CHIPS),
    Fault(".fifo both", ".fifo both", D, (None,), BOTH_CHIPS),
    Fault("wait jmppin on the RP2040", "wait 1 jmppin", I, (), RP2040),
    Fault("irq prev on the RP2040", "irq prev set 1", I, (), RP2040),
    Fault("wait irq next on the RP2040", "wait 0 irq next 2", I, (), RP2040),
    Fault("mov pindirs on the RP2040", "mov pindirs, x", I, (), RP2040),
    Fault("rxfifo on the RP2040", "mov rxfifo[y], isr", I, (), RP2040),
    Fault("a version 1 .fifo on the RP2040", ".fifo {v1_fifo}", D, (None,), RP2040),
)
# What BINARY rejects by design although pioasm takes it: an RX FIFO index above 3 (pioasm
# sets a reserved bit), an operator on an indexed FIFO move (pioasm drops it), a FIFO that
# the join takes away, what the RP2040's registers cannot hold, .clock_div (the clock
# is the PIO INIT MACHINE line's), and GPIO 32..47, which need a GPIO base.
REJECTED_BY_DESIGN = (
    Fault("rxfifo[4..7] put", "mov rxfifo[{high_index}], isr", I, PUT_MODES, RP2350),
    Fault("rxfifo[4..7] get", "mov osr, rxfifo[{high_index}]", I, GET_MODES, RP2350),
    Fault("operator on a put", "mov rxfifo[{index}], {op}isr", I, PUT_MODES, RP2350),
    Fault("operator on a get", "mov osr, {op}rxfifo[{index}]", I, GET_MODES, RP2350),
    Fault("pull with .fifo rx", "pull", I, ("rx",), BOTH_CHIPS),
    Fault("autopush with .fifo tx", ".in 32 auto", D, ("tx",), BOTH_CHIPS),
    Fault("autopull with .fifo rx", ".out 8 auto", D, ("rx",), BOTH_CHIPS),
    Fault(".clock_div", ".clock_div {divider}", D, (), BOTH_CHIPS),
    Fault("wait gpio 32..47", "wait {polarity} gpio {gpio}", I, (), RP2350),
    Fault(".mov_status < 16 on the RP2040", ".mov_status {tx_rx}fifo < {level}", D, (), RP2040),
    Fault(".mov_status irq on the RP2040", ".mov_status irq {prev_next}set {irq}", D, (), RP2040),
    Fault(".pio 2 on the RP2040", None, None, (), RP2040),
)
V1_LAYOUT_FAULTS = LAYOUT_FAULTS + ("directive after an instruction",)


class ProgramWriterV1(ProgramWriter):
    """A program for the RP2350 (PIO version 1) or the RP2040, with the SDK 2.x
    directives above its instructions and, on the RP2350, the version 1 instructions.
    Push, pull and the RX FIFO moves are written only where the FIFO mode has the FIFO
    they need."""

    def __init__(self, rng, name, start, length, global_defines, chip, fault=None, layout_fault=None):
        text = fault and fault.text and self.fill(rng, fault.text)
        super().__init__(rng, name, start, length, global_defines,
                         text if fault and fault.place == I else None, layout_fault)
        self.chip = chip
        if fault and fault.fifo:
            self.fifo = rng.choice(fault.fifo)
        else:
            # txput, txget and putget (the RX FIFO as registers) twice as often as the others.
            self.fifo = rng.choice(FIFO_MODES[chip] + FIFO_MODES[chip][3:]) if rng.random() < 0.5 else None
        fault_word = text.split()[0].lower() if fault and fault.place == D else None
        defined = len(self.local_defines)
        self.head_extra = self.directives(fault_word)
        # The defines that the directives made stand above them, mostly.
        if rng.random() < 0.8:
            self.head_first += [line for _, line in self.local_defines[defined:]]
            del self.local_defines[defined:]
        if fault_word:
            self.head_extra.append(text)
        if self.head_extra and layout_fault is None and rng.random() < 0.15:
            # pioasm takes a directive after the labels and .wrap_target above the first
            # instruction.
            self.before_first.append(self.head_extra.pop(rng.randrange(len(self.head_extra))))
        if layout_fault == "directive after an instruction":
            late = self.head_extra.pop(rng.randrange(len(self.head_extra))) if self.head_extra \
                else self.kw(".set") + " 1"
            self.after_first.append(late)

    @staticmethod
    def fill(rng, text):
        for name, choices in (("{index}", ("y", "0", "1", "2", "3", "(1 + 2)", "0b10")),
                              ("{high_index}", ("4", "5", "6", "7", "(2 * 3)", "0x7", "(3 + 1)")),
                              ("{op}", ("~", "!", "::")), ("{irq}", "01234567"),
                              ("{gpio}", [str(n) for n in range(32, 48)]),
                              ("{level}", [str(n) for n in range(16, 32)]),
                              ("{tx_rx}", ("tx", "rx")), ("{neighbour}", ("prev", "next")),
                              ("{prev_next}", ("", "prev ", "next ")),
                              ("{polarity}", ("0", "1")), ("{divider}", ("2", "4", "2.5", "1.25")),
                              ("{v1_fifo}", ("txput", "txget", "putget"))):
            if name in text:
                text = text.replace(name, rng.choice(choices))
        return text

    def directive(self, word):
        """The tokens of one line of the directive word (not .fifo)."""
        kw, rng = self.kw, self.rng
        if word in (".in", ".out"):
            if word == ".in":
                count = self.value(32, 32) if self.chip == "rp2040" else self.value(1, 32)
            else:
                count = self.value(0, 32)
            words = [kw(word), count]
            if self.chance(0.5):
                words.append(kw(rng.choice(("left", "right"))))
            if self.chance(0.5):
                automatic = self.fifo in (RX_FIFO_MODES if word == ".in" else PULL_MODES)
                words.append(kw(rng.choice(("auto", "manual") if automatic else ("manual",))))
            if self.chance(0.5):
                words.append(self.value(1, 32))
            return words
        if word == ".set":
            return [kw(".set"), self.value(0, 5)]
        if self.chip == "rp2350" and self.chance(0.4):
            where = kw("irq") + " " + (kw(rng.choice(("prev", "next"))) + " " if self.chance(0.6) else "")
            return [kw(".mov_status"), where + kw("set"), self.value(0, 7)]
        level = self.value(0, 31 if self.chip == "rp2350" else 15)
        lt = rng.choice((" < ", "<", " <", "< "))
        return [kw(".mov_status"), kw(rng.choice(("txfifo", "rxfifo"))) + lt + level]

    def directive_line(self, tokens):
        """The line of a directive, perhaps with comments as an instruction's line has
        them (and the line that closes a /* left open)."""
        line, open_comment = self.with_comments(tokens)
        return line + "\n   " + self.comment_text() + " */" if open_comment else line

    def directives(self, skip):
        """The directive lines, none for the word skip (the faulty directive's). Now and
        then one stands twice: the second counts."""
        lines = []
        if self.fifo and skip != ".fifo":
            lines.append(self.directive_line([self.kw(".fifo"), self.kw(self.fifo)]))
        words = [w for w, p in ((".in", 0.45), (".out", 0.45), (".set", 0.4), (".mov_status", 0.4))
                 if w != skip and self.chance(p)]
        lines += [self.directive_line(self.directive(w)) for w in words]
        self.rng.shuffle(lines)
        if words and self.chance(0.06):
            word = self.rng.choice(words)
            at = next(k for k, line in enumerate(lines) if line.split()[0].lower() == word)
            lines.insert(self.rng.randint(0, at), self.directive_line(self.directive(word)))
        return lines

    def fifo_entry(self):
        """rxfifo[y] or rxfifo[N], N 0..3."""
        index = self.kw("y") if self.chance(0.4) else self.value(0, 3)
        form = self.rng.choice(("rxfifo[%s]",) * 4 + ("rxfifo[ %s ]", "rxfifo [%s]"))
        return form.replace("rxfifo", self.kw("rxfifo")) % index

    def polarity(self):
        return [p for p in (self.rng.choice(("", "0", "1", "(0)", "(1)")),) if p]

    def v1_instruction(self):
        """A version 1 instruction as tokens, or None where the FIFO mode has no place for
        the one drawn."""
        kw, rng = self.kw, self.rng
        kind = rng.choice(("irq", "irq", "wait irq", "wait irq", "jmppin", "jmppin", "pindirs",
                           "put", "get"))
        if self.fifo in PUT_MODES + GET_MODES and self.chance(0.4):
            kind = rng.choice([k for m, k in ((PUT_MODES, "put"), (GET_MODES, "get")) if self.fifo in m])
        if kind == "irq":
            mode = rng.choice(("", "set", "nowait", "wait", "clear"))
            return [kw("irq"), kw(rng.choice(("prev", "next")))] + ([kw(mode)] if mode else []) + \
                [self.value(0, 7)]
        if kind == "wait irq":
            return [kw("wait")] + self.polarity() + [kw("irq"), kw(rng.choice(("prev", "next"))) + self.comma(),
                                                     self.value(0, 7)]
        if kind == "jmppin":
            tokens = [kw("wait")] + self.polarity() + [kw("jmppin")]
            if self.chance(0.7):
                offset = self.value(0, 3)
                tokens += ["+", offset] if self.chance(0.7) else ["+" + offset]
            return tokens
        if kind == "pindirs":
            op = rng.choice(("", "", "!", "~", "::"))
            source = op + (" " if op and self.chance(0.3) else "") + kw(rng.choice(MOV_SOURCES))
            return [kw("mov"), kw("pindirs") + self.comma(), source]
        if kind == "put":
            if self.fifo not in PUT_MODES:
                return None
            return [kw("mov"), self.fifo_entry() + self.comma(), kw("isr")]
        if self.fifo not in GET_MODES:
            return None
        return [kw("mov"), kw("osr") + self.comma(), self.fifo_entry()]

    def instruction(self, index, labels):
        for _ in range(20):
            if self.chip == "rp2350" and self.chance(0.35):
                tokens = self.v1_instruction()
            else:
                tokens = super().instruction(index, labels)
            word = tokens and tokens[0].lower()
            if tokens and not (word == "push" and self.fifo not in RX_FIFO_MODES) \
                    and not (word == "pull" and self.fifo not in PULL_MODES):
                return tokens
        return [self.kw("nop")]


def generate_case(seed, index):
    """-> (pioasm text, .pio block, .sm, fault name or None)."""
    rng = random.Random("%d:%d" % (seed, index))
    r = rng.random()
    fault = rng.choice(FAULTS) if r < 0.1 else (rng.choice(LAYOUT_FAULTS), None) if r < 0.15 else None
    layout_fault = fault and fault[1] is None and fault[0]
    count = rng.choice((1, 1, 1, 1, 1, 1, 1, 2, 2, 3))
    if layout_fault == "program named twice":
        count = rng.choice((2, 3))
    lengths = [rng.randint(1, 10 if count == 1 else 8) for _ in range(count)]
    lines = []
    global_defines = {}
    if rng.random() < 0.25:
        for name in rng.sample(GLOBALS, rng.randint(1, 2)):
            v = rng.randint(0, 7)
            public = "public " if rng.random() < 0.3 else ""
            lines.append(".define %s%s %s" % (public, name, v if rng.random() < 0.7 else "(%d)" % v))
            global_defines[name] = v
    if rng.random() < 0.1:
        lines.append("// " + rng.choice(COMMENT_WORDS))
    if rng.random() < 0.05:
        lines.append(".pio_version 0")
    at = 0
    names = []
    for p, length in enumerate(lengths):
        name = PROGRAM_NAMES[p] if rng.random() < 0.5 else rng.choice(PROGRAM_NAMES[:3]) + "_%d" % p
        if layout_fault == "program named twice" and p == count - 1:
            name = names[0]
        names.append(name)
        left = 32 - sum(lengths[p:])
        origin = rng.randint(at, left) if rng.random() < 0.15 else None
        start = at if origin is None else origin
        last = p == count - 1
        writer = ProgramWriter(rng, name, start, length, global_defines, last and fault and fault[1],
                               last and layout_fault)
        writer.origin = None if origin is None else writer.value(origin, origin, defines=False)
        lines += writer.lines()
        # Text for the other outputs of pioasm, which changes no word.
        if rng.random() < 0.04:
            lines.append(".lang_opt python out_init = pico.PIO.OUT_LOW")
        if rng.random() < 0.05:
            lines += ["% c-sdk {", '#include "hardware/clocks.h"', "static inline void %s_init(PIO pio) {" % name,
                      "    // .wrap_target", "}", "%}"]
        at = start + length
    return "\n".join(lines) + "\n", rng.randint(0, 1), rng.randint(0, 3), fault and fault[0]


def generate_case_v1(seed, index):
    """A case of the version 1 run: on the RP2350 (version 1 programs, mostly under
    "#PASMCFG rp2350", else marked by a .pio_version line), or on the RP2040 with the
    SDK 2.x directives. -> {"text", "pio", "sm", "fault", "by_design", "chip",
    "pioasm_version", "head"}."""
    rng = random.Random("v1:%d:%d" % (seed, index))
    chip = "rp2350" if rng.random() < 0.65 else "rp2040"
    r = rng.random()
    fault = layout_fault = None
    by_design = False
    if r < 0.12:
        fault = rng.choice([f for f in V1_FAULTS if chip in f.chips])
    elif r < 0.19:
        fault, by_design = rng.choice([f for f in REJECTED_BY_DESIGN if chip in f.chips]), True
    elif r < 0.24:
        layout_fault = rng.choice(V1_LAYOUT_FAULTS)
    count = rng.choice((1, 1, 1, 1, 1, 1, 1, 2, 2, 3))
    if layout_fault == "program named twice":
        count = rng.choice((2, 3))
    lengths = [rng.randint(1, 10 if count == 1 else 8) for _ in range(count)]
    head = ["#PASMCFG pioasm"]
    pioasm_version = 1 if chip == "rp2350" else 0
    # Where the RP2350 is named: "#PASMCFG rp2350" above the block, or a .pio_version
    # line above the first program, at the top of each, or at the top of the last alone
    # (the programs above it are then version 0 programs, on the RP2350 all the same).
    version_line = None
    if chip == "rp2350":
        if rng.random() < 0.75:
            head.insert(rng.randint(0, 1), "#PASMCFG rp2350")
            version_line = rng.choice(("top", "each")) if rng.random() < 0.15 else None
        else:
            version_line = rng.choice(("top", "each", "last"))
            pioasm_version = rng.randint(0, 1)
    elif rng.random() < 0.05:
        version_line = "top"
    version_text = lambda: ".pio_version " + (rng.choice(("1", "1", "rp2350", "RP2350")) if chip == "rp2350" else "0")
    lines = []
    global_defines = {}
    if rng.random() < 0.25:
        for name in rng.sample(GLOBALS, rng.randint(1, 2)):
            v = rng.randint(0, 7)
            public = "public " if rng.random() < 0.3 else ""
            lines.append(".define %s%s %s" % (public, name, v if rng.random() < 0.7 else "(%d)" % v))
            global_defines[name] = v
    if version_line == "top":
        lines.insert(rng.randint(0, len(lines)), version_text())
    at = 0
    names = []
    for p, length in enumerate(lengths):
        name = PROGRAM_NAMES[p] if rng.random() < 0.5 else rng.choice(PROGRAM_NAMES[:3]) + "_%d" % p
        if layout_fault == "program named twice" and p == count - 1:
            name = names[0]
        names.append(name)
        left = 32 - sum(lengths[p:])
        origin = rng.randint(at, left) if rng.random() < 0.15 else None
        start = at if origin is None else origin
        last = p == count - 1
        writer = ProgramWriterV1(rng, name, start, length, global_defines,
                                 "rp2040" if version_line == "last" and not last else chip,
                                 last and fault and fault.text and fault or None, last and layout_fault or None)
        # .origin takes no name defined below it here (BINARY places programs before it
        # reads them), so only the names above the program.
        visible, writer.names = writer.names, dict(global_defines)
        writer.origin = None if origin is None else writer.value(origin, origin, defines=False)
        writer.names = visible
        if version_line == "each" or version_line == "last" and last:
            writer.head_first.insert(0, version_text())
        lines += writer.lines()
        at = start + length
    pio = rng.randint(0, 2 if chip == "rp2350" else 1)
    if fault and fault.name == ".pio 2 on the RP2040":
        pio = 2
    return {"text": "\n".join(lines) + "\n", "pio": pio, "sm": rng.randint(0, 3),
            "fault": fault and fault.name or layout_fault or None, "by_design": by_design,
            "chip": chip, "pioasm_version": pioasm_version, "head": "".join(l + "\n" for l in head)}


# --- Running the two assemblers --------------------------------------------------------

HOST_STUB = """#!/bin/sh
# Stand-in host program for the differential PIO test: started with the path of the
# processed file, it does nothing with it and ends at once.
exit 0
"""

STUB_NAME = "host-stub"


def write_host_stub(path):
    with open(path, "w") as f:
        f.write(HOST_STUB)
    os.chmod(path, 0o755)


PROGRAM_RE = re.compile(r"^\s*PIO PROGRAM LINE\s+(\d+)\s*,\s*&[hH]([0-9A-Fa-f]+)\s*,\s*&[hH]([0-9A-Fa-f]+)")
INIT_RE = re.compile(r"^\s*PIO INIT MACHINE\s+([^']*)")
ERROR_RE = re.compile(r"^.*?:(\d+): error: ?(.*)$")
# The MMBasic lines between the #PASMCFG lines and the pioasm text: "#PIOSTART", ".pio", ".sm".
BLOCK_HEAD = 3


def run_pioasm(pioasm, folder, text, version=None, output_format="json"):
    """-> (programs from the JSON output, None) or (None, pioasm's complaint); with
    output_format "c-sdk", the header's text in place of the programs. version: pioasm's
    -v, left out when None."""
    source, output = os.path.join(folder, "case.pio"), os.path.join(folder, "case." + output_format)
    with open(source, "w") as f:
        f.write(text)
    command = [pioasm] + ([] if version is None else ["-v", str(version)])
    try:
        r = subprocess.run(command + ["-o", output_format, source, output], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    if r.returncode != 0:
        message = r.stderr.decode("utf-8", "replace").strip().splitlines()
        return None, message[0] if message else "exit status %d" % r.returncode
    with open(output) as f:
        return (json.load(f)["programs"] if output_format == "json" else f.read()), None


CONFIG_START_RE = re.compile(r"^static inline pio_sm_config (\w+)_program_get_default_config\(")
CONFIG_CALL_RE = re.compile(r"^\s*sm_config_set_(\w+)\(&c,\s*(.*)\);")


def default_configs(header):
    """-> {program name: {"in_shift": [arguments], ...}}: the sm_config_set_* calls of each
    program's default configuration in pioasm's C header."""
    configs, calls = {}, None
    for line in header.splitlines():
        m = CONFIG_START_RE.match(line)
        if m:
            calls = configs[m.group(1)] = {}
        elif calls is not None:
            m = CONFIG_CALL_RE.match(line)
            if m:
                calls[m.group(1)] = [a.strip() for a in m.group(2).split(",")]
            elif line.strip().startswith("return"):
                calls = None
    return configs


def run_corvane(binary, folder, text, pio, sm, head="#PASMCFG pioasm\n"):
    """-> {"status", "errors": [(line in the pioasm text, message)], "words": {(pio, addr): [word]},
    "inits": {(pio, sm): (pinctrl, execctrl, shiftctrl)}}."""
    host, src, home, work = (os.path.join(folder, d) for d in ("host", "src", "home", "work"))
    os.makedirs(os.path.join(host, "DATA"))
    for d in (src, home, work):
        os.makedirs(d)
    with open(os.path.join(host, "portable.inf"), "w") as f:
        f.write("portable\n")
    # The stand-ins are links to one file written before any case ran: a stand-in written
    # here could still be open for writing in a child that another thread is starting,
    # and then it cannot be run ("Text file busy").
    shared = os.path.join(os.path.dirname(folder), STUB_NAME)
    for stub in ("Halyard", "Tiller"):
        if os.path.isfile(shared):
            os.link(shared, os.path.join(host, stub))
        else:
            write_host_stub(os.path.join(host, stub))
    source = os.path.join(src, "case.bas")
    with open(source, "w") as f:
        f.write("%s#PIOSTART\n.pio %d\n.sm %d\n%s#PIOEND\n" % (head, pio, sm, text))
    env = dict(os.environ, CORVANE_UI="console", HOME=home, XDG_DATA_HOME=home)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        r = subprocess.run([binary, source, host + os.sep, "Halyard"], cwd=work, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=20)
        status = r.returncode
        stderr = r.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        status, stderr = "timeout", ""
    result = {"status": status, "errors": [], "words": {}, "inits": {}, "stderr": stderr}
    for line in stderr.splitlines():
        m = ERROR_RE.match(line)
        if m:
            result["errors"].append((int(m.group(1)) - head.count("\n") - BLOCK_HEAD, m.group(2)))
    out = os.path.join(src, "case_x.bas")
    if os.path.isfile(out):
        with open(out, "rb") as f:
            for line in f.read().decode("utf-8", "replace").splitlines():
                m = PROGRAM_RE.match(line)
                if m:
                    key = (int(m.group(1)), int(m.group(2), 16))
                    result["words"].setdefault(key, []).append(int(m.group(3), 16))
                m = INIT_RE.match(line)
                if m:
                    args = m.group(1).split(",")
                    try:
                        values = [int(a.strip()[2:], 16) if a.strip()[:2] in ("&H", "&h") else int(a)
                                  for a in args[:6]]
                        result["inits"][(values[0], values[1])] = tuple(values[3:6])
                    except (ValueError, IndexError):
                        pass
    return result


# --- Comparing -------------------------------------------------------------------------

def program_starts(programs):
    """Where each program lies here: at its .origin, else after the one before."""
    starts, at = [], 0
    for p in programs:
        start = p["origin"] if p["origin"] >= 0 else at
        starts.append(start)
        at = start + len(p["instructions"])
    return starts


def relocated(word, start):
    """pioasm's word as it reads placed at start: a jmp's target moves with it."""
    if word >> 13 == 0:
        return (word & ~0x1F) | ((word + start) & 0x1F)
    return word


def field(value, lsb, width):
    return (value >> lsb) & ((1 << width) - 1)


# The registers of a PIO INIT MACHINE line, as indices into its (pinctrl, execctrl,
# shiftctrl).
PINCTRL, EXECCTRL, SHIFTCTRL = 0, 1, 2
STATUS_SELECTS = {"STATUS_TX_LESSTHAN": 0, "STATUS_RX_LESSTHAN": 1, "STATUS_IRQ_SET": 2}


def expected_fields(calls, chip):
    """-> [(field, register, lsb, width, value)]: what the program's directives, as
    pioasm's default configuration has them, set in the chip's registers. Where a
    directive is missing, the shift fields, the joins and the status are those of the
    SDK's default configuration; the pin counts are not compared."""
    fields = []
    for word, (direction, automatic, threshold) in (("in", ("IN_SHIFTDIR", "AUTOPUSH", "PUSH_THRESH")),
                                                    ("out", ("OUT_SHIFTDIR", "AUTOPULL", "PULL_THRESH"))):
        right, auto, count = (int(a) for a in calls.get(word + "_shift", ("1", "0", "32")))
        fields += [(direction, SHIFTCTRL, 18 if word == "in" else 19, 1, right),
                   (automatic, SHIFTCTRL, 16 if word == "in" else 17, 1, auto),
                   (threshold, SHIFTCTRL, 20 if word == "in" else 25, 5, count & 31)]
    if "in_pin_count" in calls and chip == "rp2350":
        fields.append(("IN_COUNT", SHIFTCTRL, 0, 5, int(calls["in_pin_count"][0]) & 31))
    if "out_pin_count" in calls:
        fields.append(("OUT_COUNT", PINCTRL, 20, 6, int(calls["out_pin_count"][0])))
    if "set_pin_count" in calls:
        fields.append(("SET_COUNT", PINCTRL, 26, 3, int(calls["set_pin_count"][0])))
    join = calls.get("fifo_join", ("PIO_FIFO_JOIN_NONE",))[0].replace("PIO_FIFO_JOIN_", "")
    fields += [("FJOIN_TX", SHIFTCTRL, 30, 1, int(join == "TX")),
               ("FJOIN_RX", SHIFTCTRL, 31, 1, int(join == "RX"))]
    select, level = calls.get("mov_status", ("STATUS_TX_LESSTHAN", "0"))
    if chip == "rp2350":
        fields += [("FJOIN_RX_PUT", SHIFTCTRL, 15, 1, int(join in ("TXPUT", "PUTGET"))),
                   ("FJOIN_RX_GET", SHIFTCTRL, 14, 1, int(join in ("TXGET", "PUTGET"))),
                   ("STATUS_SEL", EXECCTRL, 5, 2, STATUS_SELECTS[select]),
                   ("STATUS_N", EXECCTRL, 0, 5, int(level))]
    else:
        # The RP2040 has no IN_COUNT, no FJOIN_RX_PUT/GET and a one-bit STATUS_SEL:
        # those bits are reserved.
        fields += [("STATUS_SEL", EXECCTRL, 4, 1, STATUS_SELECTS[select]),
                   ("STATUS_N", EXECCTRL, 0, 4, int(level)),
                   ("reserved EXECCTRL 6:5", EXECCTRL, 5, 2, 0),
                   ("reserved SHIFTCTRL 15:14", SHIFTCTRL, 14, 2, 0),
                   ("reserved SHIFTCTRL 4:0", SHIFTCTRL, 0, 5, 0)]
    return fields


def compare(programs, got, pio, sm, fields=()):
    """The disagreements between pioasm's programs and this assembler's output, the first
    differing word first; fields: the last program's register fields from
    expected_fields."""
    problems = []
    expected = {}
    starts = program_starts(programs)
    for p, start in zip(programs, starts):
        for k, ins in enumerate(p["instructions"]):
            expected[(pio, start + k)] = relocated(int(ins["hex"], 16), start)
    for key in sorted(set(expected) | set(got["words"])):
        want, have = expected.get(key), got["words"].get(key)
        if want is not None and have == [want]:
            continue
        where = "PIO %d @%02X" % key
        if want is None:
            problems.append("%s: Corvane has %s, pioasm nothing" % (where, "/".join("%04X" % w for w in have)))
        elif have is None:
            problems.append("%s: pioasm %04X, Corvane nothing" % (where, want))
        else:
            problems.append("%s: pioasm %04X, Corvane %s" % (where, want, "/".join("%04X" % w for w in have)))
    init = got["inits"].get((pio, sm))
    if init is None:
        problems.append("no PIO INIT MACHINE %d,%d line" % (pio, sm))
        return problems
    # The machine runs the block's last program: its wrap and side-set are what it gets.
    last, start = programs[-1], starts[-1]
    pinctrl, execctrl, _ = init
    side = last["sideset"]
    for name, want, have in (
            ("WRAP_TOP", (start + last["wrap"]) & 0x1F, field(execctrl, 12, 5)),
            ("WRAP_BOTTOM", (start + last["wrapTarget"]) & 0x1F, field(execctrl, 7, 5)),
            ("SIDESET_COUNT", side["size"], field(pinctrl, 29, 3)),
            ("SIDE_EN", int(side["optional"]), field(execctrl, 30, 1)),
            ("SIDE_PINDIR", int(side["pindirs"]), field(execctrl, 29, 1))):
        if want != have:
            problems.append("%s: pioasm %d, Corvane %d" % (name, want, have))
    for name, register, lsb, width, want in fields:
        have = field(init[register], lsb, width)
        if want != have:
            problems.append("%s: pioasm %d, Corvane %d" % (name, want, have))
    return problems


def run_case(binary, pioasm, root, seed, index, version=0):
    if version == 0:
        text, pio, sm, fault = generate_case(seed, index)
        case = {"text": text, "pio": pio, "sm": sm, "fault": fault, "by_design": False, "chip": "rp2040",
                "pioasm_version": None, "head": "#PASMCFG pioasm\n"}
    else:
        case = generate_case_v1(seed, index)
        text, pio, sm, fault = case["text"], case["pio"], case["sm"], case["fault"]
    folder = os.path.join(root, "case%04d" % index)
    os.makedirs(folder)
    programs, complaint = run_pioasm(pioasm, folder, text, case["pioasm_version"])
    config = header_complaint = None
    if version == 1 and programs:
        header, header_complaint = run_pioasm(pioasm, folder, text, case["pioasm_version"], "c-sdk")
        config = default_configs(header or "").get(programs[-1]["name"], {})
    got = run_corvane(binary, folder, text, pio, sm, case["head"])
    corvane_rejects = got["status"] == 2
    if got["status"] not in (0, 2):
        problems = ["Corvane ended with exit status %s: %s" % (got["status"], got["stderr"].strip()[-400:])]
    elif case["by_design"]:
        problems = [] if corvane_rejects else ["Corvane accepts what it rejects by design"]
    elif programs is None:
        problems = [] if corvane_rejects else ["pioasm rejects, Corvane accepts"]
    elif corvane_rejects:
        problems = ["pioasm accepts, Corvane rejects"]
    elif header_complaint:
        problems = ["pioasm's C header failed: " + header_complaint]
    else:
        problems = compare(programs, got, pio, sm, () if config is None else expected_fields(config, case["chip"]))
    return dict(case, index=index, programs=programs, complaint=complaint, config=config, got=got,
                problems=problems)


# --- Reporting -------------------------------------------------------------------------

def describe_pioasm(case):
    if case["programs"] is None:
        return ["pioasm:  rejects: " + case["complaint"]]
    lines = []
    for p, start in zip(case["programs"], program_starts(case["programs"])):
        side = p["sideset"]
        lines.append("pioasm:  %s @%02X: %s  (wrap %d..%d, side-set %d%s%s)" % (
            p["name"], start, " ".join(i["hex"] for i in p["instructions"]), start + p["wrapTarget"],
            start + p["wrap"], side["size"], " opt" if side["optional"] else "", " pindirs" if side["pindirs"] else ""))
    if case["config"]:
        lines.append("pioasm:  " + "; ".join("%s(%s)" % (k, ", ".join(v)) for k, v in sorted(case["config"].items())
                                             if k not in ("wrap", "sideset")))
    return lines


def describe_corvane(case):
    got = case["got"]
    lines = ["Corvane: exit status %s" % got["status"]]
    lines += ["Corvane: line %d: error: %s" % e for e in got["errors"]]
    words = sorted(got["words"].items())
    if words:
        lines.append("Corvane: words " + " ".join("@%02X:%s" % (k[1], "/".join("%04X" % w for w in v))
                                                 for k, v in words))
    init = got["inits"].get((case["pio"], case["sm"]))
    if init:
        pinctrl, execctrl, _ = init
        lines.append("Corvane: wrap %d..%d, side-set %d%s%s" % (
            field(execctrl, 7, 5), field(execctrl, 12, 5), field(pinctrl, 29, 3),
            " opt" if field(execctrl, 30, 1) else "", " pindirs" if field(execctrl, 29, 1) else ""))
        if case["config"] is not None:
            lines.append("Corvane: pinctrl %08X execctrl %08X shiftctrl %08X" % init)
    return lines


def report(case, seed, version, full):
    meant = "rejected by design: %s" % case["fault"] if case["by_design"] else \
        "fault: %s" % case["fault"] if case["fault"] else "meant valid"
    print("FAIL case %d (%s--seed %d --case %d, %s, %s.pio %d .sm %d): %s" % (
        case["index"], "--version 1 " if version else "", seed, case["index"], meant,
        "%s, " % case["chip"] if version else "", case["pio"], case["sm"], case["problems"][0]))
    if not full:
        return
    if version:
        print("  pioasm -v %s; above #PIOSTART: %s" % (case["pioasm_version"], case["head"].strip().replace("\n", ", ")))
    for n, line in enumerate(case["text"].splitlines(), 1):
        print("  %3d | %s" % (n, line))
    for line in describe_pioasm(case) + describe_corvane(case) + case["problems"][1:6]:
        print("  " + line)
    if len(case["problems"]) > 6:
        print("  ... %d more" % (len(case["problems"]) - 6))


def find_pioasm(args):
    """pioasm's path, or None with the reason printed when the run must be skipped."""
    if args.pioasm:
        return args.pioasm
    builder = args.pioasm_builder
    if not os.path.isfile(builder):
        print("skipped: no pioasm builder at %s" % builder)
        return None
    try:
        r = subprocess.run([builder], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as exc:
        print("skipped: cannot run %s: %s" % (builder, exc))
        return None
    path = r.stdout.decode("utf-8", "replace").strip().splitlines()
    if r.returncode != 0 or not path or not os.access(path[-1], os.X_OK):
        print("skipped: %s failed (exit status %d): %s" % (
            builder, r.returncode, r.stderr.decode("utf-8", "replace").strip()[-500:]))
        return None
    return path[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("pioasm", nargs="?")
    parser.add_argument("--pioasm-builder", metavar="SCRIPT")
    parser.add_argument("--version", type=int, choices=(0, 1), default=0,
                        help="0: version 0 programs; 1: version 1 programs for the RP2350 and RP2040 "
                             "programs, both with the SDK 2.x directives")
    parser.add_argument("--seed", type=int, help="2040 for version 0, 2350 for version 1 by default")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--case", type=int, help="run this case alone")
    parser.add_argument("--show", type=int, default=20, help="print this many failures in full")
    parser.add_argument("--keep", action="store_true", help="keep the cases' folders")
    args = parser.parse_args()
    if bool(args.pioasm) == bool(args.pioasm_builder):
        parser.error("give either PIOASM or --pioasm-builder")
    if args.seed is None:
        args.seed = 2350 if args.version else 2040
    pioasm = find_pioasm(args)
    if pioasm is None:
        return SKIPPED
    binary = os.path.abspath(args.binary)
    for path in (binary, pioasm):
        if not os.access(path, os.X_OK):
            parser.error("%s is not an executable file" % path)

    began = time.monotonic()
    indices = [args.case] if args.case is not None else range(args.count)
    root = tempfile.mkdtemp(prefix="pio-differential-")
    write_host_stub(os.path.join(root, STUB_NAME))
    try:
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            cases = list(pool.map(lambda i: run_case(binary, pioasm, root, args.seed, i, args.version), indices))
    finally:
        if args.keep:
            print("cases kept in %s" % root)
        else:
            shutil.rmtree(root, ignore_errors=True)

    failed = [c for c in cases if c["problems"]]
    for n, case in enumerate(failed):
        report(case, args.seed, args.version, n < args.show or args.case is not None)
    both_reject = sum(1 for c in cases if not c["problems"] and c["programs"] is None)
    # A case meant to be valid that pioasm rejects is a generator slip worth seeing.
    slips = [c["index"] for c in cases if c["programs"] is None and not c["fault"]]
    print("%d cases (%sseed %d): %d agree (%d both reject), %d disagree; %.1f s" % (
        len(cases), "version %d, " % args.version if args.version else "", args.seed, len(cases) - len(failed), both_reject, len(failed), time.monotonic() - began))
    if slips:
        print("note: pioasm rejects %d case(s) meant to be valid: %s" % (
            len(slips), " ".join(map(str, slips[:20]))))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
