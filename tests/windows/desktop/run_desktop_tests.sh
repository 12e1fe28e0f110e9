#!/usr/bin/env bash
# Runs the Windows desktop tests under Wine, on a private Xvfb server and in a Wine
# prefix of their own, both gone afterwards:
#   run_desktop_tests.sh TESTS.exe CORVANE.exe STANDIN.exe [GOOGLETEST OPTION...]
# Exits with the tests' status. There is no window manager: Wine manages its windows.
set -uo pipefail

[[ $# -ge 3 ]] || { echo "usage: $0 TESTS.exe CORVANE.exe STANDIN.exe [OPTION...]" >&2; exit 2; }
tests="$1" corvane="$2" standin="$3"
shift 3
for program in Xvfb wine wineboot wineserver; do
    command -v "$program" >/dev/null || { echo "run_desktop_tests: $program is not installed" >&2; exit 1; }
done

# The longest the tests may run, below ctest's limit, so that the clean-up still runs.
test_seconds=170

work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-desktop-XXXXXX")"
xvfb=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset CORVANE_UI
cleanup() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# Wine reaches the Unix file system as drive Z:.
windows_path() {
    local path
    path="$(readlink -f "$1")"
    printf 'Z:%s' "${path//\//\\}"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "run_desktop_tests: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

wineboot -i >"$work/wineboot.log" 2>&1 || { echo "run_desktop_tests: wineboot failed" >&2; cat "$work/wineboot.log" >&2; exit 1; }

CORVANE_EXE="$(windows_path "$corvane")" STANDIN_EXE="$(windows_path "$standin")" \
    timeout --kill-after=10 "$test_seconds" wine "$tests" "$@"
status=$?
[[ $status -eq 124 ]] && echo "run_desktop_tests: the tests took longer than $test_seconds s" >&2
exit "$status"
