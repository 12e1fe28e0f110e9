#!/usr/bin/env python3
"""check_install.py BUILD SOURCE: what the install and the Debian package put in place runs.

Installs BUILD with `cmake --install --strip`, as the README says, into a temporary
prefix and builds the Debian package with CPack, unpacks it, and checks each: corvane
and Gridwright in bin/ and the desktop library in lib/corvane/, all stripped of their
symbols and debug information, the manual page corvane(1) that groff reads without a
warning, and an installed corvane that runs the array example of SOURCE/examples with
the installed Gridwright, found beside it and not on PATH. The package depends on
run-time libraries only.
"""
import gzip
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ["bin/corvane", "bin/Gridwright", "lib/corvane/libcorvane_desktop.so"]
INSTALLED = PROGRAMS + ["share/man/man1/corvane.1.gz"]


def fail(message):
    print("check_install: " + message)
    sys.exit(1)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, args))} ended with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result


def check_manual(page):
    text = gzip.decompress(page.read_bytes()).decode()
    result = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=text, capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        fail(f"groff reads {page} with: {result.stderr}")
    for section in ("SYNOPSIS", "MODES", "DIRECTIVES", "FILES", "ENVIRONMENT", "EXIT STATUS"):
        if f'.SH {section}' not in text and f'.SH "{section}"' not in text:
            fail(f"{page} has no {section} section")


def check_runs_example(prefix, source_dir, work):
    """The installed corvane processes examples/sine.bas, whose array block only Gridwright makes."""
    shutil.copytree(source_dir / "examples", work)
    data = work / "host" / "DATA"
    for entry in data.iterdir():
        if entry.name != ".gitignore":
            entry.unlink()
    env = {"PATH": "/usr/bin:/bin", "CORVANE_UI": "console", "HOME": str(work)}
    result = subprocess.run([str(prefix / "bin" / "corvane"), str(work / "sine.bas"), str(work / "host") + "/",
                             "Halyard"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        fail(f"the installed corvane ended with {result.returncode}: {result.stderr}")
    output = (work / "sine_x.bas").read_bytes()
    if b"\r\nCSub tbl\r\n00000000\r\nF5DAB180 " not in output:
        fail("the installed corvane did not paste the array that Gridwright makes")
    version = run([str(prefix / "bin" / "corvane"), "--version"]).stdout
    if not version.startswith("Corvane version "):
        fail(f"the installed corvane answers --version with {version!r}")


def check_stripped(program):
    """No symbol table and no debug sections: what a stripped program keeps is the
    dynamic symbols alone."""
    sections = run(["readelf", "--section-headers", "--wide", str(program)]).stdout
    kept = sorted(set(re.findall(r"\s(\.symtab|\.debug_\w+|\.zdebug_\w+)\s", sections)))
    if kept:
        fail(f"{program} is not stripped: it has {', '.join(kept)}")


def check_tree(prefix, source_dir, work):
    for path in INSTALLED:
        if not (prefix / path).is_file():
            fail(f"{prefix / path} is not installed")
    for path in PROGRAMS:
        check_stripped(prefix / path)
    check_manual(prefix / "share/man/man1/corvane.1.gz")
    check_runs_example(prefix, source_dir, work)


def check_package(build, source_dir, root):
    run(["cpack", "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B", str(root / "package")])
    packages = sorted((root / "package").glob("corvane_*.deb"))
    if len(packages) != 1:
        fail(f"cpack made {packages}")
    depends = run(["dpkg-deb", "-f", str(packages[0]), "Depends"]).stdout.strip()
    names = [alternative.split()[0] for alternative in depends.replace("|", ",").split(",") if alternative.strip()]
    for needed in ("libc6", "libstdc++6", "libfltk1.3", "libx11-6", "libxtst6"):
        if needed not in names:
            fail(f"the package does not depend on {needed}: {depends}")
    for name in names:
        if name.endswith("-dev") or name in ("cmake", "g++", "gcc"):
            fail(f"the package depends on the build package {name}")
    run(["dpkg-deb", "-x", str(packages[0]), str(root / "unpacked")])
    check_tree(root / "unpacked" / "usr", source_dir, root / "package-run")


def main():
    build, source_dir = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        run(["cmake", "--install", str(build), "--prefix", str(root / "prefix"), "--strip"])
        check_tree(root / "prefix", source_dir, root / "install-run")
        check_package(build, source_dir, root)
    print("check_install: the install and the package run the example")


if __name__ == "__main__":
    main()
