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

source "$root/docs/screenshot-common.sh"
start_xvfb 1280x1024
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
cp "$wine_fonts"/marlett.ttf "$wine_fonts"/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

write_samples
# The targets only need to be programs of at least 100 bytes: Wine's hostname.exe, which
# does nothing that shows.
for target in Tiller Halyard; do cp "$WINEPREFIX/drive_c/windows/system32/hostname.exe" "$work/host/$target.exe"; done

source_path() { windows_path "$work/src/$1"; }
host="$(windows_path "$work/host/")"

# shoot NAME TITLE ARGS...: runs corvane.exe with ARGS and saves the window titled TITLE
# as docs/windows-NAME.png; Wine draws it a little later than a Linux window.
shoot() {
    local name="$1" title="$2"
    shift 2
    shoot_window "$root/docs/windows-$name.png" "$title" 1 wine "$corvane" "$@"
}

shoot fatal-error "Corvane Fatal Error !!! " "$(source_path pio_blink.bas)" "$host"
shoot pio-check "$check_title" "$(source_path pio_blink.bas)" "$host" PIOCHECK
shoot pio-check-errors "$check_title" "$(source_path errors.bas)" "$host" PIOCHECK
shoot pio-sim "$check_title" "$(source_path pio_uart_sim.bas)" "$host" PIOCHECK
shoot debug-log "Corvane Debug Log" "$(source_path debug.bas)" "$host" Halyard
