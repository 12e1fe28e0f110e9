#!/usr/bin/env python3
"""value_forms.py [-v] [--form NAME]... BINARY CASES: rewrites every PIO conformance case into
other spellings of the same values and into commented forms, and runs the conformance checker
on each form's copies: the words and the register fields the cases state must not change, nor
may the other machine commands (SETPIN, the whole PIO INIT MACHINE line with the frequency and
every register, PIO START) differ from those of the case as written.

A value place is a number of a PIO block outside comments: SET data, WAIT polarity and index,
IRQ numbers, IN/OUT bit counts, numeric jump targets (absolute in this dialect in every form,
and the cases that have them load at address 0 anyway), delays, side values, .word and the
values of directives, .pio and .sm among them. The value forms write every place in hex, in
binary, as a .define, as a bracketed expression or as a signed bracket; the comment forms
leave the values as they are and add /* */ and // comments around them. Every form is run
and reported, a failing one hides none, and the exit status is 1 when any failed. -v prints
the rewritten sources and the checker's whole output; --form runs only the named forms."""
import itertools, json, os, re, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

# The project's checker of the conformance cases.
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pio", "conformance", "check_cases.py")

# The number spellings the cases use: decimal, exponent (.frequency 125e6), hex and binary.
NUMBER = re.compile(r"\d+(?:\.\d+)?[eE]\d+|\d+|0[xX][0-9A-Fa-f]+|\$[0-9A-Fa-f]+|&[Hh][0-9A-Fa-f]+"
                    r"|0[bB][01]+|%[01]+|&[Bb][01]+")
# Comments of the cases' dialect, and the words of a line: a delay "[...]" or a run of
# characters that are neither spaces nor commas.
COMMENT = re.compile(r"'|;|//")
TOKEN = re.compile(r"\[[^\]]*\]|[^\s,\[\]]+")


def number_value(text):
    t = text.lower()
    if t.startswith(("0x", "&h")): return int(t[2:], 16)
    if t.startswith("$"): return int(t[1:], 16)
    if t.startswith(("0b", "&b")): return int(t[2:], 2)
    if t.startswith("%"): return int(t[1:], 2)
    if "e" in t: return int(float(t))
    return int(t)


class Place:
    """A number of a line: its span, value, a name for its kind (the line's first word, or
    DELAY and SIDE), whether it stands in a delay's brackets, and whether it is the value of
    .pio or .sm (which stand above .program, where no program define reaches)."""
    def __init__(self, start, end, value, kind, in_delay, selector):
        self.start, self.end, self.value = start, end, value
        self.kind, self.in_delay, self.selector = kind, in_delay, selector


class Line:
    def __init__(self, text):
        m = COMMENT.search(text)
        self.code_end = m.start() if m else len(text)
        tokens = list(TOKEN.finditer(text[: self.code_end]))
        self.places = []
        self.word = tokens[0].group().lower() if tokens else ""
        if not tokens:
            self.kind = "blank" if not text.strip() else "comment"
            return
        self.first_start = tokens[0].start()
        if len(tokens) == 1 and self.word.endswith(":"): self.kind = "label"
        elif self.word.startswith("."): self.kind = "directive"
        else: self.kind = "instruction"
        if self.word in (".program", ".define"):
            return
        name = self.word.lstrip(".").upper()
        for k, t in enumerate(tokens[1:], 1):
            s = t.group()
            if s.startswith("["):
                inner = s[1:-1].strip()
                if NUMBER.fullmatch(inner):
                    start = t.start() + 1 + s[1:-1].index(inner)
                    self.places.append(Place(start, start + len(inner), number_value(inner), "DELAY",
                                             True, False))
            elif NUMBER.fullmatch(s):
                kind = "SIDE" if tokens[k - 1].group().lower() == "side" else name
                self.places.append(Place(t.start(), t.end(), number_value(s), kind, False,
                                         self.word in (".pio", ".sm")))


def substitute(text, edits):
    """edits: (start, end, new text), applied right to left so the spans stay valid."""
    for start, end, new in sorted(edits, reverse=True):
        text = text[:start] + new + text[end:]
    return text


# ---- value forms: every place written again with the same value ----

def spelled(write):
    """A form that writes each place as write(value, in_delay, index of the place)."""
    def form(block):
        out, n = [], 0
        for text in block:
            line = Line(text)
            edits = [(p.start, p.end, write(p.value, p.in_delay, n + i)) for i, p in enumerate(line.places)]
            out.append(substitute(text, edits))
            n += len(edits)
        return out, n
    return form


def expression(*patterns):
    """Bracketed expressions, the patterns taken in turn; a delay's [ ] holds the expression
    itself."""
    def write(v, in_delay, i):
        e = patterns[i % len(patterns)](v)
        return e if in_delay else "(%s)" % e
    return spelled(write)


def reverse32(v):
    return int("{:032b}".format(v)[::-1], 2)


def reversed_twice(v):
    # "::" reverses 32 bits; an odd value's reversal has bit 31 set, so its even neighbour
    # is reversed instead and 1 added, keeping every literal below 2^31.
    if v % 2 == 0:
        return ":: 0x%X" % reverse32(v)
    return "(:: 0x%X) + 1" % reverse32(v - 1)


def defined(block_scope=False, spell_def=str, spell_use=str):
    """Every place but .pio and .sm named by a .define, inserted after its .program line (or,
    with block_scope, before the block's first .program); the names are numbered per block,
    so the blocks of one source reuse them."""
    def form(block):
        out, groups, n = [], [], 0
        for text in block:
            line = Line(text)
            if line.word == ".program" and not (block_scope and groups):
                groups.append([len(out) if block_scope else len(out) + 1, []])
            edits = []
            for p in line.places:
                if p.selector or not groups:
                    continue
                n += 1
                name = "%s_%d" % (p.kind, n)
                groups[-1][1].append(".define %s %d" % (spell_def(name), p.value))
                edits.append((p.start, p.end, spell_use(name)))
            out.append(substitute(text, edits))
        for at, defines in reversed(groups):
            out[at:at] = defines
        return out, n
    return form


# ---- comment forms: the values stay, comments stand around them ----

def with_tail(text, line, tail):
    """text with tail added after its code, before a ' or ; comment."""
    code, rest = text[: line.code_end].rstrip(), text[line.code_end:]
    return code + tail + (" " + rest if rest else "")


def inline_block_comments(block):
    # Before the first word, before every value (glued inside a delay's brackets), and after
    # the code of every line, labels and value-less directives too; that last one glued to
    # the code or opened with "/*/", which does not close it, in turn.
    out, n = [], 0
    for text in block:
        line = Line(text)
        if line.kind in ("blank", "comment"):
            out.append(text)
            continue
        edits = [(p.start, p.start, "/*d*/" if p.in_delay else "/* n */ ") for p in line.places]
        if line.kind == "instruction":
            edits.append((line.first_start, line.first_start, "/**/ "))
        text = substitute(text, edits)
        out.append(with_tail(text, Line(text), "/* glued */" if n % 2 else " /*/ a * b / c */"))
        n += len(edits) + 1
    return out, n


def multiline_block_comments(block):
    # Before each instruction in turn: a whole-line comment, one on two lines, one holding
    # lines that would change the words or the wrap if read (an instruction, .wrap and
    # .wrap_target), and one opened after the instruction above and closed before this one;
    # and comments before the .pio line and before #PIOEND.
    out, n, prev_plain = ["/* the block starts */"], 0, None
    for text in block:
        line = Line(text)
        if line.kind == "instruction":
            turn = n % 4
            if turn == 3 and prev_plain == len(out) - 1:
                out[-1] += " /* opened after an instruction"
                text = "    closed before the next */ " + text.lstrip()
            elif turn == 1:
                out += ["    /* a comment", "       on two lines */"]
            elif turn == 2:
                out += ["/*", "    nop [31]", ".wrap", ".wrap_target", "*/"]
            else:
                out.append("/* a whole line */")
            n += 1
            prev_plain = len(out) if line.code_end == len(text) else None
        out.append(text)
    out += ["/* the block", "   ends */"]
    return out, n


def quoted_block_comments(block):
    # Block comments that hold a ', a ; and a //: all of it is comment up to the */.
    out, n = [], 0
    for text in block:
        line = Line(text)
        if line.kind == "instruction":
            out += ["/* the machine's loop;", "   // not a line comment either */"]
        edits = [(p.start, p.start, "/* it's */" if p.in_delay else "/* it's; // */ ") for p in line.places]
        out.append(substitute(text, edits))
        n += len(edits) + (line.kind == "instruction")
    return out, n


def line_comments(block):
    # "//" after the code of every instruction and directive, spaced and glued in turn, and
    # a whole-line "//" comment before each instruction.
    out, n = [], 0
    for text in block:
        line = Line(text)
        if line.kind in ("instruction", "directive"):
            if line.kind == "instruction":
                out.append("    // a whole-line comment")
            text = with_tail(text, line, " // a note" if n % 2 == 0 else "// glued")
            n += 1
        out.append(text)
    return out, n


FORMS = [
    ("decimal", spelled(lambda v, d, i: str(v))),
    ("hex-0x", spelled(lambda v, d, i: "0x%X" % v)),
    ("hex-0X", spelled(lambda v, d, i: "0X%X" % v)),
    ("hex-$", spelled(lambda v, d, i: "$%X" % v)),
    ("hex-&H", spelled(lambda v, d, i: "&H%X" % v)),
    ("hex-&h", spelled(lambda v, d, i: "&h%x" % v)),
    ("binary-0b", spelled(lambda v, d, i: "0b{:b}".format(v))),
    ("binary-%", spelled(lambda v, d, i: "%{:b}".format(v))),
    ("binary-&B", spelled(lambda v, d, i: "&B{:b}".format(v))),
    ("define", defined()),
    ("define-block", defined(block_scope=True)),
    ("define-other-case", defined(spell_def=str.lower, spell_use=str.upper)),
    ("bracket", spelled(lambda v, d, i: "(%d)" % v)),
    # Spaced and unspaced terms; the second is v only when "-" and "+" group from the left.
    ("expr-add-sub", expression(lambda v: "%d + %d" % (v // 2, v - v // 2), lambda v: "%d-1-1+2" % v)),
    # v only when "/" groups from the left, and when it truncates.
    ("expr-mul-div", expression(lambda v: "%d * 4 / 2 / 2" % v, lambda v: "(2 * %d + 1) / 2" % v)),
    # Right-grouped shifts would give v >> 2.
    ("expr-shift", expression(lambda v: "(%d >> 1 << 1) + (%d & 1)" % (v, v))),
    ("expr-bitwise", expression(lambda v: "%d ^ 6 ^ 6" % v, lambda v: "%d | %d" % (v - (v & 3), v & 3))),
    # "&", "|" and "^" bind tighter than "*" and "+": 2 * 3 | 1 is 2 * (3 | 1).
    ("expr-precedence", expression(lambda v: "%d + 2 * 3 | 1 - 6" % v, lambda v: "%d * 5 & 1" % v)),
    ("expr-reverse", expression(reversed_twice)),
    ("sign-plus", spelled(lambda v, d, i: "+(%d)" % v)),
    ("sign-minus", spelled(lambda v, d, i: "-(-%d)" % v)),
    ("block-comment-inline", inline_block_comments),
    ("block-comment-lines", multiline_block_comments),
    ("block-comment-quotes", quoted_block_comments),
    ("line-comment", line_comments),
]


def rewrite(text, form):
    """-> (text with every PIO block rewritten by form, number of changes made)."""
    newline = "\r\n" if "\r\n" in text else "\n"
    out, block, count = [], None, 0
    for line in text.split(newline):
        if line.upper().startswith("#PIOSTART"):
            out.append(line)
            block = []
        elif line.upper().startswith("#PIOEND") and block is not None:
            lines, n = form(block)
            out += lines + [line]
            count += n
            block = None
        elif block is not None:
            block.append(line)
        else:
            out.append(line)
    return newline.join(out), count


def machine_commands(path):
    """The commands of an output file that check_cases.py does not compare word by word: SETPIN,
    PIO INIT MACHINE (frequency and every register), PIO START, without their comments."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [" ".join(l.split("'")[0].split()) for l in f]
    return [l for l in lines
            if l.upper().startswith(("SETPIN", "PIO ")) and not l.upper().startswith("PIO PROGRAM LINE")]


def run_check(binary, cases, work, verbose=False):
    """check_cases.py on the copies in work, its sandboxes kept to read the outputs:
    -> (exit status, its output lines, {case: machine commands})."""
    r = subprocess.run([sys.executable, CHECKER, "--keep"] + ["-v"] * verbose
                       + [binary, work],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines, commands = [], {}
    for line in r.stdout.splitlines():
        m = re.match(r"\s*sandbox kept: (.+)$", line)
        if not m:
            lines.append(line)
            continue
        src = os.path.join(m.group(1), "src")
        names = os.listdir(src) if os.path.isdir(src) else []
        for name in names:
            if name[:-4] + "_x.bas" in names:
                commands[name[:-4]] = machine_commands(os.path.join(src, name[:-4] + "_x.bas"))
        shutil.rmtree(m.group(1), ignore_errors=True)
    return r.returncode, lines, commands


def write_copies(form, cases, work):
    """The form's copies of the cases in work: -> (their texts, number of changes made)."""
    texts, changes = {}, 0
    for stem in case_stems(cases):
        with open(os.path.join(cases, stem + ".bas"), newline="") as f:
            text, n = rewrite(f.read(), form)
        changes += n
        texts[stem] = text
        with open(os.path.join(work, stem + ".bas"), "w", newline="") as f:
            f.write(text)
        shutil.copy(os.path.join(cases, stem + ".expect.json"), work)
    return texts, changes


def run_form(name, form, binary, cases, baseline, verbose):
    """Checks the form's copies: -> (passed, report text). Beyond check_cases.py's words and stated
    fields, a case's machine commands must be those of the case as written (baseline)."""
    work = tempfile.mkdtemp(prefix="pio-value-forms-")
    try:
        texts, changes = write_copies(form, cases, work)
        status, lines, commands = run_check(binary, cases, work, verbose)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    failed_cases = {l.split()[1].rstrip(":") for l in lines if l.startswith("FAIL ")}
    report = [l for l in lines if verbose or l.startswith("FAIL ") or l is lines[-1]]
    for stem in sorted(commands):
        want, got = baseline.get(stem), commands[stem]
        if stem in failed_cases or want is None or got == want:
            continue
        now, before = next((g, w) for g, w in itertools.zip_longest(got, want) if g != w)
        report.append("FAIL %s: machine command %r, as written %r" % (stem, now, before))
        status = 1
    # A form that changes nothing tests nothing: the cases have lost their numbers or the
    # rewriting its way of finding them.
    if changes == 0:
        report.append("the form changed nothing in any case")
    passed = status == 0 and changes > 0
    shown = ["----- %s: %s.bas\n%s" % (name, stem, texts[stem]) for stem in sorted(texts)] if verbose else []
    head = "%s %s" % ("ok  " if passed else "FAIL", name)
    return passed, "\n".join(shown + [head] + ["    " + l for l in report])


def case_stems(cases):
    # The cases with words to compare; a case that expects errors would have its error lines
    # moved by the forms that add lines, and its faulty values spelled in other ways.
    stems = []
    for name in sorted(os.listdir(cases)):
        if name.endswith(".expect.json"):
            with open(os.path.join(cases, name)) as f:
                expect = json.load(f)
            if "programs" in expect and "errors" not in expect and not expect.get("exit_status"):
                stems.append(name[: -len(".expect.json")])
    return stems


def main(argv):
    verbose, only, args = False, [], []
    i = 0
    while i < len(argv):
        if argv[i] == "-v":
            verbose = True
        elif argv[i] == "--form":
            i += 1
            only.append(argv[i])
        else:
            args.append(argv[i])
        i += 1
    if len(args) != 2 or any(o not in dict(FORMS) for o in only):
        print("usage: value_forms.py [-v] [--form NAME]... BINARY CASES; forms: %s"
              % " ".join(n for n, _ in FORMS))
        return 2
    binary, cases = os.path.abspath(args[0]), args[1]
    forms = [(n, f) for n, f in FORMS if not only or n in only]
    # The cases as written give the machine commands that every form must keep; one that
    # fails as written gives none (its forms are still held to its expectation).
    work = tempfile.mkdtemp(prefix="pio-value-forms-")
    try:
        write_copies(lambda block: (block, 0), cases, work)
        status, lines, baseline = run_check(binary, cases, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if status != 0:
        print("as written, already:\n" + "\n".join("    " + l for l in lines if l.startswith("FAIL ")))
        for l in lines:
            if l.startswith("FAIL "):
                baseline.pop(l.split()[1].rstrip(":"), None)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(lambda nf: run_form(nf[0], nf[1], binary, cases, baseline, verbose), forms))
    for _, report in results:
        print(report)
    failed = [n for (n, _), (ok, _) in zip(forms, results) if not ok]
    print("%d forms passed, %d failed%s" % (len(forms) - len(failed), len(failed),
                                              ": " + " ".join(failed) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
