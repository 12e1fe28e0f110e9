#!/usr/bin/env python3
"""check_programs.py OBJDUMP PROGRAM.exe...: fails when a Windows program imports a DLL
that a clean Windows does not have: the C++ run-time, libgcc and the threads library
must be linked in, so that corvane.exe and Gridwright.exe run on their own."""
import re
import subprocess
import sys

# The system's own DLLs, which every Windows has.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll", "shell32.dll",
               "ole32.dll", "comctl32.dll", "ws2_32.dll", "bcrypt.dll", "ntdll.dll"}


def imported_dlls(objdump, program):
    listing = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", listing)}


def main():
    objdump, programs = sys.argv[1], sys.argv[2:]
    faults = 0
    for program in programs:
        dlls = imported_dlls(objdump, program)
        foreign = sorted(dlls - SYSTEM_DLLS)
        print(f"{program}: {', '.join(sorted(dlls))}")
        if foreign or "kernel32.dll" not in dlls:
            print(f"{program}: imports DLLs that are not the system's: {', '.join(foreign)}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
