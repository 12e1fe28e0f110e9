#!/usr/bin/env python3
"""check_scripts.py SOURCE CHECK: the scripts of SOURCE/scripts/, run from a copy of
them in a small checkout of their own, with stand-ins for the package tools.

CHECK is one of:
  help          every script answers --help and -h with its usage on standard output
                and status 0, and does nothing else: it starts none of the tools it
                uses and writes no file
  read_only     in a checkout that cannot be written, scripts/setup says so and how to
                build elsewhere, rather than CMake's errors, and builds with --build DIR
                or CORVANE_BUILD=DIR
  copied_build  a copy of a built checkout (cp -a) configures its copied build folder
                afresh; a build folder of another checkout is refused
  test_output   scripts/test prints the summary of a passing run, the reasons of the
                skipped tests and each failure in full, and nothing of a build with
                nothing to do
Exits 77 when the check cannot be made here (read_only without a way to make a folder
read-only).
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Every tool a script may start on its way to work; each stand-in notes that it ran.
TOOLS = ["apt-get", "apt-cache", "cmake", "cpack", "ctest", "dpkg", "ninja", "sudo", "wine", "wine64", "wineboot",
         "wineserver", "Xvfb", "clang-14", "clang++-14", "flock", "mktemp"]
NO_COMPILER_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(Fake LANGUAGES NONE)
option(CORVANE_WERROR "" OFF)
add_custom_target(fake ALL COMMAND ${CMAKE_COMMAND} -E touch built)
"""
TESTED_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(Fake LANGUAGES CXX)
option(CORVANE_WERROR "" OFF)
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(fake_tests fake_test.cpp)
target_link_libraries(fake_tests GTest::gtest_main)
gtest_discover_tests(fake_tests)
"""
TESTS = """#include <gtest/gtest.h>
#include <cstdlib>
TEST(Fake, Passes) {}
TEST(Fake, PassesToo) {}
TEST(Fake, Skips) { GTEST_SKIP() << "needs root: nothing here"; }
TEST(Fake, FailsWhenAsked) { if (std::getenv("FAKE_FAIL")) FAIL() << "failed as asked"; }
"""
# The tools that build the small checkout; the package tools stay stand-ins.
BUILD_TOOLS = ("cmake", "ninja", "mktemp", "flock")
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


class Place:
    """A temporary folder with a checkout (a copy of scripts/ and a project), stand-ins
    for the tools that note each run in tools.log, a home and a TMPDIR."""

    def __init__(self, source, folder, real_tools=(), project=NO_COMPILER_PROJECT):
        self.folder = folder
        self.checkout = folder / "checkout"
        shutil.copytree(source / "scripts", self.checkout / "scripts")
        (self.checkout / "CMakeLists.txt").write_text(project)
        self.log = folder / "tools.log"
        self.tools = folder / "tools"
        self.tools.mkdir()
        for tool in TOOLS:
            if tool not in real_tools:
                (self.tools / tool).write_text(f'#!/bin/sh\necho "{tool} $*" >>"{self.log}"\nexit 1\n')
                (self.tools / tool).chmod(0o755)
        if real_tools:
            # Every package counts as installed: setup installs nothing.
            (self.tools / "dpkg").write_text('#!/bin/sh\necho "Status: install ok installed"\n')
        for name in ("home", "tmp", "elsewhere"):
            (folder / name).mkdir()
        self.env = {"PATH": f"{self.tools}:/usr/bin:/bin", "HOME": str(folder / "home"),
                    "TMPDIR": str(folder / "tmp"), "LANG": "C.UTF-8"}

    def run(self, script, *args, env=None, wrap=(), checkout=None):
        command = list(wrap) + [str((checkout or self.checkout) / "scripts" / script), *args]
        return subprocess.run(command, cwd=self.folder / "elsewhere", env=dict(self.env, **(env or {})),
                              capture_output=True, text=True, timeout=240, stdin=subprocess.DEVNULL)

    def tools_run(self):
        return self.log.read_text() if self.log.exists() else ""


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))


def check_help(source, folder):
    place = Place(source, folder)
    before = files_under(folder)
    scripts = sorted(path.name for path in (source / "scripts").iterdir() if path.is_file())
    expect(len(scripts) > 0, "no scripts found")
    for script in scripts:
        for option in ("--help", "-h"):
            result = place.run(script, option)
            what = f"scripts/{script} {option}"
            expect(result.returncode == 0, f"{what} ends with {result.returncode}: {result.stderr}")
            expect(f"scripts/{script}" in result.stdout, f"{what} does not show its usage: {result.stdout!r}")
            expect(result.stderr == "", f"{what} says on standard error: {result.stderr!r}")
            expect(place.tools_run() == "", f"{what} ran: {place.tools_run()}")
            place.log.unlink(missing_ok=True)
            expect(files_under(folder) == before, f"{what} left {set(files_under(folder)) - set(before)}")


def setup_output(result):
    return f"status {result.returncode}\n--- stdout\n{result.stdout}--- stderr\n{result.stderr}"


def check_read_only(source, folder):
    place = Place(source, folder, real_tools=BUILD_TOOLS)
    built = place.run("setup")
    expect(built.returncode == 0, "setup in a writable checkout failed:\n" + setup_output(built))
    # The checkout made read-only with its build folder in it, as a read-only checkout
    # of a built tree is: root is kept out by a read-only mount, other users by the bits.
    checkout = str(place.checkout)
    if os.geteuid() == 0:
        if shutil.which("unshare") is None:
            print("check_scripts: read_only: no unshare to mount the checkout read-only")
            return SKIP
        mount = f'mount --bind "{checkout}" "{checkout}" && mount -o remount,bind,ro "{checkout}" && exec "$@"'
        wrap = ["unshare", "--mount", "--propagation", "private", "sh", "-c", mount, "sh"]
        if subprocess.run(wrap + ["true"], capture_output=True).returncode != 0:
            print("check_scripts: read_only: cannot mount the checkout read-only here")
            return SKIP
    else:
        wrap = []
        subprocess.run(["chmod", "-R", "a-w", checkout], check=True)
    try:
        refused = place.run("setup", wrap=wrap)
        expect(refused.returncode == 1, "setup in a read-only checkout:\n" + setup_output(refused))
        expect(f"the checkout {checkout} cannot be written" in refused.stderr,
               "setup does not say the checkout cannot be written:\n" + setup_output(refused))
        expect("--build DIR" in refused.stderr and "CORVANE_BUILD=DIR" in refused.stderr,
               "setup does not say how to build elsewhere:\n" + setup_output(refused))
        expect("CMake Error" not in refused.stdout + refused.stderr, "setup lets CMake fail:\n" + setup_output(refused))
        outside = folder / "outside"
        by_option = place.run("setup", "--build", "../outside", wrap=wrap)
        expect(by_option.returncode == 0, "setup --build DIR failed:\n" + setup_output(by_option))
        expect((outside / "built").is_file(), "setup --build ../outside did not build in it (relative to the caller)")
        by_variable = place.run("setup", env={"CORVANE_BUILD": str(folder / "by-variable")}, wrap=wrap)
        expect(by_variable.returncode == 0, "CORVANE_BUILD=DIR setup failed:\n" + setup_output(by_variable))
        expect((folder / "by-variable" / "built").is_file(), "CORVANE_BUILD=DIR setup did not build in DIR")
    finally:
        if not wrap:
            subprocess.run(["chmod", "-R", "u+w", checkout], check=True)
    expect(place.tools_run() == "", f"setup ran: {place.tools_run()}")
    return 0


def cache_entry(cache, name):
    match = re.search(rf"^{name}:INTERNAL=(.*)$", cache.read_text(), re.MULTILINE)
    return match.group(1) if match else None


def check_copied_build(source, folder):
    place = Place(source, folder, real_tools=BUILD_TOOLS)
    built = place.run("setup")
    expect(built.returncode == 0, "setup failed:\n" + setup_output(built))
    copy = folder / "copy"
    subprocess.run(["cp", "-a", str(place.checkout), str(copy)], check=True)
    (copy / "build" / "built").unlink()
    again = place.run("setup", checkout=copy)
    expect(again.returncode == 0, "setup in a copied built checkout failed:\n" + setup_output(again))
    expect(f"{copy}/build is a copy of the build in {place.checkout}/build; configuring it afresh" in again.stdout,
           "setup does not say it configures the copied build afresh:\n" + setup_output(again))
    expect(cache_entry(copy / "build" / "CMakeCache.txt", "CMAKE_CACHEFILE_DIR") == str(copy / "build"),
           "the copied build folder is not configured for itself")
    expect((copy / "build" / "built").is_file(), "the copied checkout was not built")
    # The copy's scripts given the first checkout's build folder: that build is not the copy's.
    other = place.run("setup", "--build", str(place.checkout / "build"), checkout=copy)
    expect(other.returncode == 1 and f"holds the build of {place.checkout}, not of {copy}" in other.stderr,
           "setup takes another checkout's build folder:\n" + setup_output(other))
    expect(cache_entry(place.checkout / "build" / "CMakeCache.txt", "CMAKE_HOME_DIRECTORY") == str(place.checkout),
           "the other checkout's build was changed")
    return 0


def check_test_output(source, folder):
    place = Place(source, folder, real_tools=BUILD_TOOLS + ("ctest",),
                  project=TESTED_PROJECT)
    (place.checkout / "fake_test.cpp").write_text(TESTS)
    first = place.run("test")
    expect(first.returncode == 0, "the first scripts/test failed:\n" + setup_output(first))
    passing = place.run("test")
    lines = passing.stdout.splitlines()
    expect(passing.returncode == 0, "the second scripts/test failed:\n" + setup_output(passing))
    expect(lines[:1] == [f"Test project {place.checkout}/build"],
           "a run with nothing to build prints more than the tests:\n" + passing.stdout)
    expect("100% tests passed, 0 tests failed out of 4" in lines, "no summary line:\n" + passing.stdout)
    expect(not [line for line in lines if re.search(r"Start +\d+:|Passed +[\d.]+ sec", line)],
           "a passing run lists its tests:\n" + passing.stdout)
    expect(any(re.search(r"\d+ - Fake\.Skips \(Skipped\): needs root: nothing here$", line) for line in lines),
           "the skipped test's reason is not in the summary:\n" + passing.stdout)
    failing = place.run("test", env={"FAKE_FAIL": "1"})
    expect(failing.returncode != 0, "a failing scripts/test ends with status 0")
    expect("failed as asked" in failing.stdout and "Fake.FailsWhenAsked (Failed)" in failing.stdout,
           "the failure is not shown in full:\n" + setup_output(failing))
    only = place.run("test", "-R", "Passes$")
    expect("100% tests passed, 0 tests failed out of 1" in only.stdout, "ctest's arguments are not passed on:\n"
           + setup_output(only))
    expect(place.tools_run() == "", f"scripts/test ran: {place.tools_run()}")
    return 0


CHECKS = {"help": check_help, "read_only": check_read_only, "copied_build": check_copied_build,
          "test_output": check_test_output}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CHECKS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source = pathlib.Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as temporary:
        status = CHECKS[sys.argv[2]](source, pathlib.Path(temporary)) or 0
    for failure in failures:
        print("check_scripts: " + failure)
    if failures:
        return 1
    if status == 0:
        print(f"check_scripts: {sys.argv[2]}: passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
