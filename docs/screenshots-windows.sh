#!/usr/bin/env bash
# Screenshots of corvane.exe's windows for the README, taken under Wine on a private
# Xvfb server at 1280x1024 in a Wine prefix of its own. There is no window manager, so
# Wine draws the frames itself (X11 Driver "Managed" off): each picture is the whole
# window with its title bar, whose buttons and text take Wine's Marlett and Tahoma
# (fonts-wine), copied into the prefix where this Wine finds them.
#   docs/screenshots-windows.sh [CORVANE.exe]    after the Windows build (build-windows/
#                                                corvane.exe by default); writes docs/windows-*.png
set -euo pipefail

root="$(cd -P "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup" --windows --packages-only imagemagick x11-utils fonts-wine
corvane="$(readlink -f "${1:-$root/build-windows/corvane.exe}")"
[[ -f "$corvane" ]] || { echo "screenshots-windows: no $corvane; build first (scripts/setup --windows)" >&2; exit 1; }
for program in Xvfb wine wineboot wineserver import xwininfo; do
    command -v "$program" >/dev/null || { echo "screenshots-windows: $program is not installed" >&2; exit 1; }
done
wine_fonts=/usr/share/wine/fonts
[[ -f "$wine_fonts/marlett.ttf" ]] || echo "screenshots-windows: without fonts-wine the caption buttons show as letters" >&2

work="$(mktemp -d)"
xvfb=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset CORVANE_UI
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

# Wine reaches the Unix file system as drive Z:.
windows_path() {
    local path="$1"
    printf 'Z:%s' "${path//\//\\}"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "screenshots-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
cp "$wine_fonts"/marlett.ttf "$wine_fonts"/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

mkdir -p "$work/host/DATA" "$work/src"
touch "$work/host/portable.inf"
# The targets only need to be programs of at least 100 bytes: Wine's hostname.exe, which
# does nothing that shows.
for target in Tiller Halyard; do cp "$WINEPREFIX/drive_c/windows/system32/hostname.exe" "$work/host/$target.exe"; done
cp "$root/examples/pio_blink.bas" "$work/src/"
printf '#DEBUG\r\n#PIOSTART\r\n.program pulse\r\n  set pindirs, 1\r\n  set pins, 1 [3]\r\n  jmp missing\r\n  out pins, 40\r\n#PIOEND\r\n' >"$work/src/errors.bas"
printf "#DEBUG\r\n#PIOSTART\r\n.pio 1\r\n.sm 2\r\n.program tick\r\n.wrap_target\r\n  set pins, 1\r\n  set pins, 0\r\n.wrap\r\n#PIOEND\r\nprint 1\r\n" >"$work/src/debug.bas"

source_path() { windows_path "$work/src/$1"; }
host="$(windows_path "$work/host/")"

# shoot NAME TITLE ARGS...: runs corvane.exe with ARGS and saves the window titled TITLE
# as docs/windows-NAME.png.
shoot() {
    local name="$1" title="$2"
    shift 2
    (cd "$work" && exec wine "$corvane" "$@") >/dev/null 2>&1 &
    local run=$!
    local window=""
    for _ in $(seq 200); do
        window="$(xwininfo -name "$title" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' || true)"
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    if [[ -n "$window" ]]; then
        sleep 1  # drawn a moment after it appears
        import -window "$window" "$root/docs/windows-$name.png"
        echo "docs/windows-$name.png"
    else
        echo "screenshots-windows: no window \"$title\" for $name" >&2
    fi
    kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    [[ -n "$window" ]]
}

check="PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***"
shoot fatal-error "Corvane Fatal Error !!! " "$(source_path pio_blink.bas)" "$host"
shoot pio-check "$check" "$(source_path pio_blink.bas)" "$host" PIOCHECK
shoot pio-check-errors "$check" "$(source_path errors.bas)" "$host" PIOCHECK
shoot debug-log "Corvane Debug Log" "$(source_path debug.bas)" "$host" Halyard
