#!/usr/bin/env python3
"""check_includes.py SRC: fails when a file under SRC includes a folder it may not.

Every folder of src/ may include its own headers and those of the folders below it in
the table; the standard and system headers (<...>) are not looked at. A folder that the
table does not know fails too, so that a new folder gets its place in the layers.
"""
import pathlib
import re
import sys

# What each folder may include besides itself, lowest layers first.
ALLOWED = {
    "platform": [],  # the interfaces, on the standard library alone
    "core": ["platform/platform.h"],
    "pio": ["core"],
    "preproc": ["core", "pio", "platform/platform.h"],
    "driver": ["core", "pio", "preproc", "platform/platform.h"],
    "platform/posix": ["platform/platform.h", "core"],
    "platform/console": ["platform/platform.h", "core"],
    "platform/picture": ["platform/platform.h"],
    "platform/fltk": ["platform/platform.h", "platform/picture"],
    "platform/x11": ["platform/platform.h"],
    # The desktop library makes the FLTK and X11 backends; corvane reaches them through
    # the loaded backends, which know only the library's entry point.
    "platform/desktop": ["platform/platform.h", "platform/fltk", "platform/x11"],
    "platform/loaded": ["platform/platform.h", "platform/desktop/desktop_module.h", "core"],
    "platform/recording": ["platform/platform.h", "platform/console"],
    "platform/win32": ["platform/platform.h", "platform/picture", "core"],
    "gridwright": ["core"],
}

# The corvane executable's entry composes the driver with the backends.
ALSO_ALLOWED = {
    "driver/main.cpp": ["platform/posix", "platform/console", "platform/loaded"],
    "driver/main_win32.cpp": ["platform/win32", "platform/console"],
    # Gridwright reads and writes its files through the file system's backend.
    "gridwright/main.cpp": ["platform/platform.h", "platform/posix", "platform/win32"],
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


def main():
    src = pathlib.Path(sys.argv[1])
    faults = []
    cycle = cycle_in_table()
    if cycle:
        faults.append(f"the table of layers has a cycle through {cycle}/")
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(src)
        folder = folder_of(relative)
        if folder not in ALLOWED:
            faults.append(f"{relative}: the folder {folder}/ has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and not allowed(folder, relative.as_posix(), match.group(1)):
                faults.append(f"{relative}:{number}: includes {match.group(1)}, which {folder}/ may not use")
    for fault in faults:
        print(fault)
    print(f"{len(files)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
