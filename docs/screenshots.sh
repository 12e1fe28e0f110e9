#!/usr/bin/env bash
# Screenshots of Corvane's windows for the README, taken on a private Xvfb server at
# 1920x1080 (no window manager, so each shows the window's inner area).
#   docs/screenshots.sh    after scripts/setup; writes docs/*.png
set -euo pipefail

root="$(cd -P "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup" --packages-only --for all
corvane="$root/build/corvane"
[[ -x "$corvane" ]] || { echo "screenshots: build first (scripts/setup)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset CORVANE_UI

mkdir -p "$work/host/DATA" "$work/src"
touch "$work/host/portable.inf"
printf '#!/bin/sh\n# A stand-in for the host editor that does nothing: the screenshots need only\n# the windows, and a target program of at least 100 bytes.\nexit 0\n' >"$work/host/Halyard"
chmod +x "$work/host/Halyard"
cp "$root/examples/pio_blink.bas" "$work/src/"
printf '#DEBUG\r\n#PIOSTART\r\n.program pulse\r\n  set pindirs, 1\r\n  set pins, 1 [3]\r\n  jmp missing\r\n  out pins, 40\r\n#PIOEND\r\n' >"$work/src/errors.bas"
printf "#DEBUG\r\n#PIOSTART\r\n.pio 1\r\n.sm 2\r\n.program tick\r\n.wrap_target\r\n  set pins, 1\r\n  set pins, 0\r\n.wrap\r\n#PIOEND\r\nprint 1\r\n" >"$work/src/debug.bas"

# shoot NAME TITLE ARGS...: runs corvane with ARGS and saves the window titled TITLE.
shoot() {
    local name="$1" title="$2"
    shift 2
    (cd "$work" && exec "$corvane" "$@") >/dev/null 2>&1 &
    local run=$!
    local window=""
    for _ in $(seq 100); do
        window="$(xwininfo -name "$title" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)"
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    if [[ -n "$window" ]]; then
        sleep 0.5  # drawn a moment after it appears
        import -window "$window" "$root/docs/$name.png"
        echo "docs/$name.png"
    else
        echo "screenshots: no window \"$title\" for $name" >&2
    fi
    kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    [[ -n "$window" ]]
}

check="PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***"
shoot fatal-error "Corvane Fatal Error !!! " "$work/src/pio_blink.bas" "$work/host/"
shoot pio-check "$check" "$work/src/pio_blink.bas" "$work/host/" PIOCHECK
shoot pio-check-errors "$check" "$work/src/errors.bas" "$work/host/" PIOCHECK
shoot debug-log "Corvane Debug Log" "$work/src/debug.bas" "$work/host/" Halyard
