#!/usr/bin/env bash
# Screenshots of Corvane's windows for the README, and of the simulation's dump in
# PulseView, taken on a private Xvfb server at 1920x1080 (no window manager, so each shows
# the window's inner area).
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

source "$root/docs/screenshot-common.sh"
start_xvfb 1920x1080
unset CORVANE_UI

write_samples
printf '#!/bin/sh\n# A stand-in for the host editor that does nothing: the screenshots need only\n# the windows, and a target program of at least 100 bytes.\nexit 0\n' >"$work/host/Halyard"
chmod +x "$work/host/Halyard"

# shoot NAME TITLE ARGS...: runs corvane with ARGS and saves the window titled TITLE.
shoot() {
    local name="$1" title="$2"
    shift 2
    shoot_window "$root/docs/$name.png" "$title" 0.5 "$corvane" "$@"
}

shoot fatal-error "Corvane Fatal Error !!! " "$work/src/pio_blink.bas" "$work/host/"
shoot pio-check "$check_title" "$work/src/pio_blink.bas" "$work/host/" PIOCHECK
shoot pio-check-errors "$check_title" "$work/src/errors.bas" "$work/host/" PIOCHECK
shoot pio-sim "$check_title" "$work/src/pio_uart_sim.bas" "$work/host/" PIOCHECK
# The dump that run wrote, in PulseView with the session set-up of docs/pio-sim-uart.pvs:
# a UART decoder on GP0 at 125,000,000 baud, the example's eight cycles a bit at one time
# unit (1 ns) a cycle.
mkdir -p "$work/pulseview-home"
shoot_window "$root/docs/pio-sim-pulseview.png" "Corvane-sim.vcd - PulseView" 2 \
    env HOME="$work/pulseview-home" pulseview -c -s "$root/docs/pio-sim-uart.pvs" -i "$work/host/DATA/Corvane-sim.vcd" -I vcd
shoot debug-log "Corvane Debug Log" "$work/src/debug.bas" "$work/host/" Halyard
