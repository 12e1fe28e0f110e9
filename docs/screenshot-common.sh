# What both screenshot scripts share; sourced by docs/screenshots.sh and
# docs/screenshots-windows.sh, with $root and $work set and the EXIT trap in place.

# start_xvfb WIDTHxHEIGHT: a private X server whose display becomes $DISPLAY; its process
# is $xvfb.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    [[ -s "$work/display" ]] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}

# write_samples: a host folder with portable.inf and DATA/, and the sources of the
# pictures: the bundled example, one with PIO errors, one with a debug log, and the
# simulation example.
write_samples() {
    mkdir -p "$work/host/DATA" "$work/src"
    touch "$work/host/portable.inf"
    cp "$root/examples/pio_blink.bas" "$root/examples/pio_uart_sim.bas" "$work/src/"
    printf '#DEBUG\r\n#PIOSTART\r\n.program pulse\r\n  set pindirs, 1\r\n  set pins, 1 [3]\r\n  jmp missing\r\n  out pins, 40\r\n#PIOEND\r\n' >"$work/src/errors.bas"
    printf "#DEBUG\r\n#PIOSTART\r\n.pio 1\r\n.sm 2\r\n.program tick\r\n.wrap_target\r\n  set pins, 1\r\n  set pins, 0\r\n.wrap\r\n#PIOEND\r\nprint 1\r\n" >"$work/src/debug.bas"
}

# shoot_window PNG TITLE SETTLE COMMAND...: runs COMMAND in $work and saves the window
# titled TITLE as PNG once it has been there SETTLE seconds (it is drawn a moment after
# it appears); then ends the command. Fails when no such window comes within 20 s.
shoot_window() {
    local png="$1" title="$2" settle="$3"
    shift 3
    (cd "$work" && exec "$@") >/dev/null 2>&1 &
    local run=$!
    local window=""
    for _ in $(seq 200); do
        window="$(xwininfo -name "$title" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)"
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    if [[ -n "$window" ]]; then
        sleep "$settle"
        import -window "$window" "$png"
        echo "${png#"$root/"}"
    else
        echo "screenshots: no window \"$title\" for ${png#"$root/"}" >&2
    fi
    kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    [[ -n "$window" ]]
}

check_title="PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***"
