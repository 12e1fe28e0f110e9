#!/usr/bin/env python3
"""sdk_forms.py BINARY CASES: rewrites every PIO conformance case into the forms of the
SDK's assembler (";" comments, tab indentation, commas, glued mov operators, 0x and 0b
numbers, a .define and an expression for a delay, the delay before side, "rel" before the
delay, wait without its polarity of 1, labels before their instruction, a public label)
and runs the conformance checker on the rewritten copies: the words must not change."""
import os, re, shutil, subprocess, sys, tempfile

# The project's checker of the conformance cases.
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pio", "conformance", "check_cases.py")

INSTRUCTIONS = ("nop", "jmp", "wait", "in", "out", "push", "pull", "mov", "irq", "set")


def first_word(code):
    words = code.split()
    return words[0].lower() if words else ""


def rewrite_instruction(code, defines):
    words = code.split()
    op = words[0].lower()
    text = " ".join(words)
    # The tail: "side v" and "[d]" (and "rel" written last in the dialect).
    rel = ""
    if op == "irq" and words[-1].lower() == "rel" and any(w.startswith("[") for w in words):
        text = text[: -len(" rel")]
        rel = " rel"
    side = re.search(r" side (\S+)", text, re.I)
    delay = re.search(r" \[(\d+)\]", text)
    head = text
    if side: head = head.replace(side.group(0), "")
    if delay: head = head.replace(delay.group(0), "")
    hw = head.split()
    if op in ("in", "out", "set", "mov") and len(hw) >= 3:
        if op == "mov" and hw[2] in ("~", "!", "::"):
            hw = hw[:2] + [hw[2] + hw[3]] + hw[4:]
        hw[1] += ","
    if op == "set" and len(hw) >= 3 and hw[2].isdigit():
        hw[2] = hex(int(hw[2]))
    if op == "wait" and len(hw) >= 4 and hw[1] == "1":
        hw = [hw[0], hw[2] + ","] + hw[3:]
    head = " ".join(hw) + rel
    tail = ""
    if delay:
        d = int(delay.group(1))
        if not defines:
            defines.append(d)
            tail += " [CASE_DELAY + %d - %d]" % (d, d)
        else:
            tail += " [%s]" % hex(d)
    if side:
        v = side.group(1)
        tail += " side " + (bin(int(v)) if v.isdigit() else v)
    return head + tail


def rewrite_block(lines):
    out, defines, public_done, program_at = [], [], False, None
    pending_label = None
    for line in lines:
        code, _, comment = line.partition("'")
        code = code.strip()
        note = " ; " + comment.strip() if comment.strip() else ""
        word = first_word(code)
        if pending_label and word not in INSTRUCTIONS:
            out.append(pending_label)
            pending_label = None
        if word in INSTRUCTIONS:
            text = rewrite_instruction(code, defines)
            if pending_label:
                text = pending_label + "\t" + text
                pending_label = None
            out.append("\t" + text + note)
        elif code.endswith(":") and code.count(":") == 1 and not note:
            label = code if public_done else "public " + code
            public_done = True
            pending_label = label
        elif word == ".side_set" and code.lower().split()[1:3] == ["2", "opt"]:
            out.append(code.replace("2", "1", 1) + note)
        else:
            if word == ".program": program_at = len(out)
            out.append(code + note if code else line)
    if pending_label: out.append(pending_label)
    if defines and program_at is not None:
        out.insert(program_at + 1, ".define public CASE_DELAY %s" % hex(defines[0]))
    return out


def rewrite(text):
    newline = "\r\n" if "\r\n" in text else "\n"
    lines, out, block = text.split(newline), [], None
    for line in lines:
        if line.upper().startswith("#PIOSTART"):
            out.append(line)
            block = []
        elif line.upper().startswith("#PIOEND") and block is not None:
            out += rewrite_block(block) + [line]
            block = None
        elif block is not None:
            block.append(line)
        else:
            out.append(line)
    return newline.join(out)


def main():
    binary, cases = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="pio-sdk-")
    try:
        for name in sorted(os.listdir(cases)):
            path = os.path.join(cases, name)
            if name.endswith(".bas"):
                with open(path, newline="") as f:
                    text = f.read()
                with open(os.path.join(work, name), "w", newline="") as f:
                    f.write(rewrite(text))
            elif name.endswith(".json"):
                shutil.copy(path, work)
        if "-v" in sys.argv:
            for name in sorted(os.listdir(work)):
                if name.endswith(".bas"):
                    print(open(os.path.join(work, name), newline="").read())
        return subprocess.call([sys.executable, CHECKER, binary, work])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
