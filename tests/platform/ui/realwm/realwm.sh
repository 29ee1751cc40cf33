#!/usr/bin/env bash
# Runs a window test on a real X server under a real window manager:
#   realwm.sh <window manager> <run folder> <test binary> [test arguments...]
# The window manager is one of openbox, openbox_noframe, icewm, fluxbox, none.
# Everything the run makes (the X server's display, the window manager's
# settings and logs, Qt's runtime folder) is its own, so runs in parallel do
# not meet and nothing is written into the real home. The X server and the
# window manager are ended however the test ends.
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: realwm.sh <window manager> <run folder> <test binary> [test arguments...]" >&2
    exit 2
fi
wm=$1
run=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

# How long the X server and the window manager may take to come up on a
# loaded machine (ctest runs many tests at once), and the test to run.
readonly kStartSeconds=30
readonly kTestSeconds=240
# The screen the window places were tried on.
readonly kScreenWidth=1280 kScreenHeight=1024

rm -rf "$run"
mkdir -p "$run/home/.config" "$run/home/.cache" "$run/home/.local/share" "$run/runtime"
chmod 700 "$run/runtime"
export HOME=$run/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$run/runtime
# Nothing of the desktop this runs from: no session bus or manager to talk
# to, no other display, no scaling; and Qt on this X server whatever the
# caller set (make test sets the offscreen platform for every test).
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY XAUTHORITY DESKTOP_SESSION \
    QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
export QUILL_REALWM=$wm

pids=()
stop() {
    local i p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill -TERM "$p" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
}
trap stop EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "realwm: $*" >&2
    for log in "$run"/*.log; do
        [ -s "$log" ] && { echo "--- tail of $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# Polls `cond` (a command) until it holds, for at most kStartSeconds.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + kStartSeconds))
    until "$@"; do
        ((SECONDS < deadline)) || fail "no $what after ${kStartSeconds} s"
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || fail "$what: a process ended early"; done
        sleep 0.05
    done
}

# The X server picks a free display itself and writes its number once it
# takes connections. It dies with this script even if the script is killed.
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 ${kScreenWidth}x${kScreenHeight}x24 -nolisten tcp -noreset \
    3>"$run/display" >"$run/xvfb.log" 2>&1 &
pids+=($!)
display_written() { grep -q '^[0-9]\+$' "$run/display" 2>/dev/null; }
wait_for "X server display" display_written
export DISPLAY=:$(head -n 1 "$run/display")

# A window manager is ready once the root names its check window and that
# window is alive and names itself (EWMH _NET_SUPPORTING_WM_CHECK); one with
# a task bar or tool bar, once the work area leaves that bar out.
root_cardinals() { xprop -root -notype -f "$1" 32c ' $0+\n' "$1" 2>/dev/null | sed -n 's/^[^ ]* //p'; }
wm_checked() {
    local w
    w=$(xprop -root -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0\n' _NET_SUPPORTING_WM_CHECK \
        2>/dev/null | awk '{print $2}')
    [[ $w == 0x* ]] || return 1
    xprop -id "$w" -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0\n' _NET_SUPPORTING_WM_CHECK \
        2>/dev/null | grep -qi " $w\$"
}
bar_reserved() {
    wm_checked || return 1
    local -a area
    IFS=', ' read -r -a area <<<"$(root_cardinals _NET_WORKAREA)"
    [ ${#area[@]} -ge 4 ] && ((area[3] > 0 && area[3] < kScreenHeight))
}

case $wm in
openbox)
    setpriv --pdeathsig KILL openbox --sm-disable --config-file "$here/openbox-rc.xml" \
        >"$run/wm.log" 2>&1 &
    pids+=($!)
    wait_for "openbox" wm_checked
    ;;
openbox_noframe)
    setpriv --pdeathsig KILL openbox --sm-disable --config-file "$here/openbox-noframe-rc.xml" \
        >"$run/wm.log" 2>&1 &
    pids+=($!)
    wait_for "openbox" wm_checked
    ;;
icewm)
    setpriv --pdeathsig KILL icewm >"$run/wm.log" 2>&1 &
    pids+=($!)
    wait_for "icewm with its task bar" bar_reserved
    ;;
fluxbox)
    setpriv --pdeathsig KILL fluxbox >"$run/wm.log" 2>&1 &
    pids+=($!)
    wait_for "fluxbox with its tool bar" bar_reserved
    ;;
none) ;;
*) fail "unknown window manager '$wm'" ;;
esac

echo "realwm: $wm on display $DISPLAY, work area: $(root_cardinals _NET_WORKAREA | cut -d, -f1-4)"
# In the background, so that a signal to this script ends the test too.
timeout -k 5 "$kTestSeconds" "$@" &
pids+=($!)
status=0
wait "${pids[-1]}" || status=$?
[ "$status" -eq 0 ] || fail "the test ended with status $status under $wm"
