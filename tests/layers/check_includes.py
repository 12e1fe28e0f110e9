#!/usr/bin/env python3
"""check_includes.py SRC: fails when a file under SRC includes a folder it may not.

Every folder of src/ may include its own headers and those of the folders below it in
the table; the standard and system headers (<...>) are not looked at. A folder that the
table does not know fails too, so that a new folder gets its place in the layers. The
top-level folders must form no cycle either: neither through the table nor through the
includes the files hold, each top-level folder is one layer.
"""
import pathlib
import re
import sys

# What each folder may include besides itself, lowest layers first. platform/ holds only
# the interfaces; the backends of those interfaces sit in backends/, above the core.
ALLOWED = {
    "platform": [],  # the interfaces, on the standard library alone
    "core": ["platform"],
    "pio": ["core"],
    "preproc": ["core", "pio", "platform"],
    "driver": ["core", "pio", "preproc", "platform"],
    "backends/posix": ["platform", "core"],
    "backends/console": ["platform", "core"],
    "backends/picture": ["platform"],
    "backends/fltk": ["platform", "backends/picture"],
    "backends/x11": ["platform"],
    # The desktop library makes the FLTK and X11 backends; corvane reaches them through
    # the loaded backends, which know only the library's entry point.
    "backends/desktop": ["platform", "backends/fltk", "backends/x11"],
    "backends/loaded": ["platform", "backends/desktop/desktop_module.h", "core"],
    "backends/recording": ["platform", "backends/console"],
    "backends/win32": ["platform", "backends/picture", "core"],
    "gridwright": ["core"],
}

# The executables' entries compose the layers with the backends.
ALSO_ALLOWED = {
    "driver/main.cpp": ["backends/posix", "backends/console", "backends/loaded"],
    "driver/main_win32.cpp": ["backends/win32", "backends/console"],
    # Gridwright reads and writes its files through the file system's backend.
    "gridwright/main.cpp": ["platform", "backends/posix", "backends/win32"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return path.parent.as_posix()


def owner(target):
    """The folder an included path belongs to: the longest folder of the table it lies in."""
    candidates = [f for f in ALLOWED if target == f or target.startswith(f + "/")]
    return max(candidates, key=len) if candidates else None


def allowed(folder, file, target):
    if owner(target) == folder:
        return True
    for prefix in ALLOWED[folder] + ALSO_ALLOWED.get(file, []):
        if target == prefix or target.startswith(prefix + "/"):
            return True
    return False


def cycle_in_table():
    """A folder that reaches itself through the table, or None."""
    def reaches(start, current, seen):
        for prefix in ALLOWED.get(current, []):
            nxt = owner(prefix)
            if nxt == start:
                return True
            if nxt and nxt not in seen:
                seen.add(nxt)
                if reaches(start, nxt, seen):
                    return True
        return False
    return next((f for f in ALLOWED if reaches(f, f, set())), None)


def top_level(path):
    return path.split("/", 1)[0]


def folder_cycle(edges):
    """A cycle of top-level folders in EDGES (folder -> set of folders) as a list, or None."""
    def visit(folder, trail):
        if folder in trail:
            return trail[trail.index(folder):] + [folder]
        for nxt in sorted(edges.get(folder, ())):
            found = visit(nxt, trail + [folder])
            if found:
                return found
        return None
    for start in sorted(edges):
        found = visit(start, [])
        if found:
            return found
    return None


def table_edges():
    """The top-level folder arrows that the table allows."""
    edges = {}
    rows = list(ALLOWED.items()) + [(f.rsplit("/", 1)[0], t) for f, t in ALSO_ALLOWED.items()]
    for folder, targets in rows:
        for target in targets:
            if top_level(target) != top_level(folder):
                edges.setdefault(top_level(folder), set()).add(top_level(target))
    return edges


def main():
    src = pathlib.Path(sys.argv[1])
    faults = []
    cycle = cycle_in_table()
    if cycle:
        faults.append(f"the table of layers has a cycle through {cycle}/")
    cycle = folder_cycle(table_edges())
    if cycle:
        faults.append("the table's top-level folders form a cycle: " + " -> ".join(cycle))
    include_edges = {}
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(src)
        folder = folder_of(relative)
        if folder not in ALLOWED:
            faults.append(f"{relative}: the folder {folder}/ has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if not allowed(folder, relative.as_posix(), target):
                faults.append(f"{relative}:{number}: includes {target}, which {folder}/ may not use")
            if top_level(target) != top_level(folder):
                include_edges.setdefault(top_level(folder), set()).add(top_level(target))
    cycle = folder_cycle(include_edges)
    if cycle:
        faults.append("the includes' top-level folders form a cycle: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    print(f"{len(files)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
