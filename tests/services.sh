#!/usr/bin/env bash
# Runs a command with the services the tests need:
#   - an Xvfb X server on a free display (DISPLAY),
#   - a system tray host (trayer) on that display,
#   - a private PulseAudio daemon with a null sink as default
#     (PULSE_SERVER, QUORVELLA_TEST_SINK).
# They and the command are kept apart from the desktop session the script
# runs in: no session bus, no session manager, a runtime folder of their own.
# QUORVELLA_SERVICES=1 tells the tests that all of this is up.
# The services are stopped by process id when the script exits, whatever
# the reason, and the script exits with the command's exit code.
#
# Usage: tests/services.sh CMD [ARGS...]
set -euo pipefail

if (($# == 0)); then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi

readonly FIRST_DISPLAY=91
readonly DISPLAY_TRIES=40
readonly SINK_NAME=quorvella_test

xvfb_pid=""
tray_pid=""
pulse_pid=""
cmd_pid=""
work_dir=""

log() {
    echo "services: $*" >&2
}

# True while the process exists and is not a zombie waiting to be reaped.
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# Stops one of our child processes: SIGTERM, then SIGKILL if it lingers.
stop_pid() {
    local pid=$1 i
    [[ -n "$pid" ]] || return 0
    if alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 30; i++)); do
            alive "$pid" || break
            sleep 0.1
        done
        if alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

# Prints the pids of all processes below $1.
# shellcheck disable=SC2317  # called from signal traps
descendants() {
    local -A kids=()
    local file stat pid ppid child queue
    for file in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$file" || continue
        pid=${stat%% *}
        stat=${stat##*) }
        ppid=${stat#* }
        ppid=${ppid%% *}
        kids[$ppid]+="$pid "
    done
    queue=("$1")
    while ((${#queue[@]} > 0)); do
        pid=${queue[0]}
        queue=("${queue[@]:1}")
        for child in ${kids[$pid]:-}; do
            echo "$child"
            queue+=("$child")
        done
    done
}

# What was still below the command when a signal came; these are not our
# children, so they are only signalled, never waited for.
cmd_tree=()

# shellcheck disable=SC2317  # called from the EXIT trap
cleanup() {
    local rc=$? pid i
    trap - EXIT INT TERM HUP
    # The command goes first so it does not see its services vanish.
    stop_pid "$cmd_pid"
    if ((${#cmd_tree[@]} > 0)); then
        for ((i = 0; i < 30; i++)); do
            for pid in "${cmd_tree[@]}"; do
                alive "$pid" && break
            done
            alive "$pid" || break
            sleep 0.1
        done
        for pid in "${cmd_tree[@]}"; do
            kill -KILL "$pid" 2>/dev/null || true
        done
    fi
    stop_pid "$tray_pid"
    stop_pid "$pulse_pid"
    stop_pid "$xvfb_pid"
    if [[ -n "$work_dir" ]]; then
        rm -rf "$work_dir"
    fi
    exit "$rc"
}

# shellcheck disable=SC2317  # called from signal traps
on_signal() {
    local name=$1 num=$2
    log "caught SIG$name, stopping"
    if [[ -n "$cmd_pid" ]]; then
        mapfile -t cmd_tree < <(descendants "$cmd_pid")
        kill -"$name" "$cmd_pid" "${cmd_tree[@]}" 2>/dev/null || true
    fi
    exit $((128 + num))
}

trap cleanup EXIT
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvella-services.XXXXXX")
chmod 700 "$work_dir"

# --- apart from the user's session -----------------------------------------

# Nothing started here joins the desktop session it was started from: no
# session bus (an address that connects nowhere, so libdbus never
# autolaunches one for the display either: with dbus-x11 installed, the first
# sound server would take org.PulseAudio1 on it and every later one would
# exit), no session manager, and a runtime folder of its own.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
unset DBUS_SESSION_BUS_PID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE SESSION_MANAGER
mkdir -m 700 "$work_dir/runtime"
export XDG_RUNTIME_DIR="$work_dir/runtime"

# --- X server --------------------------------------------------------------

# Tries display :$1. Returns 0 once the server answers, 1 if it could not
# start there. The server must not inherit the selection lock's descriptor,
# or the lock would stay held for as long as it runs.
start_xvfb() {
    local n=$1 i
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp \
        >"$work_dir/xvfb.log" 2>&1 {select_lock}>&- &
    xvfb_pid=$!
    for ((i = 0; i < 100; i++)); do
        if ! alive "$xvfb_pid"; then
            break
        fi
        # Only the server named in the lock file owns the display.
        if [[ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" == "$xvfb_pid" ]] &&
            xdpyinfo -display ":$n" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    stop_pid "$xvfb_pid"
    xvfb_pid=""
    return 1
}

# Xvfb's own lock files do not keep servers started at the same moment from
# sharing a display number, so runs in parallel pick their numbers one at a
# time under a common lock.
select_lock_file=/tmp/.quorvella-xvfb-select.lock
touch "$select_lock_file" 2>/dev/null || true
exec {select_lock}<"$select_lock_file"
if ! flock -w 60 "$select_lock"; then
    log "timed out waiting for $select_lock_file"
    exit 1
fi

display_num=""
for ((n = FIRST_DISPLAY; n < FIRST_DISPLAY + DISPLAY_TRIES; n++)); do
    if [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]]; then
        continue
    fi
    if start_xvfb "$n"; then
        display_num=$n
        break
    fi
done
exec {select_lock}>&-
if [[ -z "$display_num" ]]; then
    log "could not start Xvfb on any display from :$FIRST_DISPLAY"
    cat "$work_dir/xvfb.log" >&2 2>/dev/null || true
    exit 1
fi
export DISPLAY=":$display_num"
# Keep toolkits on the X server above, never on a desktop session's Wayland.
unset WAYLAND_DISPLAY

# --- tray host -------------------------------------------------------------

trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
    >"$work_dir/trayer.log" 2>&1 &
tray_pid=$!
tray_up=0
for ((i = 0; i < 50; i++)); do
    if ! alive "$tray_pid"; then
        break
    fi
    if xdotool search --classname trayer >/dev/null 2>&1; then
        tray_up=1
        break
    fi
    sleep 0.1
done
if ((tray_up == 0)); then
    log "warning: tray host did not come up; tray tests will see no tray"
    cat "$work_dir/trayer.log" >&2 2>/dev/null || true
fi

# --- sound server ----------------------------------------------------------

pulse_dir="$work_dir/pulse"
mkdir -m 700 "$pulse_dir"
pulse_socket="$pulse_dir/native"

# As root pulseaudio only warns that it is not meant to run as root and
# carries on. Its runtime, state and config dirs all live in the private dir
# so nothing is written to $HOME; anonymous auth means no cookie is needed.
XDG_RUNTIME_DIR="$pulse_dir" \
    PULSE_STATE_PATH="$pulse_dir/state" \
    PULSE_RUNTIME_PATH="$pulse_dir/runtime" \
    XDG_CONFIG_HOME="$pulse_dir/config" \
    pulseaudio --daemonize=no -n \
    --exit-idle-time=-1 --disallow-exit --disable-shm \
    --realtime=no --high-priority=no \
    --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_socket" \
    --load="module-null-sink sink_name=$SINK_NAME rate=44100 channels=2" \
    >"$work_dir/pulse.log" 2>&1 &
pulse_pid=$!

export PULSE_SERVER="unix:$pulse_socket"
export PULSE_COOKIE="$pulse_dir/cookie"
pulse_up=0
for ((i = 0; i < 100; i++)); do
    if pactl info >/dev/null 2>&1; then
        pulse_up=1
        break
    fi
    if ! alive "$pulse_pid"; then
        break
    fi
    sleep 0.1
done
if ((pulse_up == 0)); then
    log "PulseAudio did not come up"
    cat "$work_dir/pulse.log" >&2 2>/dev/null || true
    exit 1
fi
pactl set-default-sink "$SINK_NAME"
export QUORVELLA_TEST_SINK="$SINK_NAME"

export QUORVELLA_SERVICES=1

# --- the command -----------------------------------------------------------

# Run in the background so signals reach the traps while it runs; keep stdin.
"$@" <&0 &
cmd_pid=$!
cmd_rc=0
wait "$cmd_pid" || cmd_rc=$?
cmd_pid=""
exit "$cmd_rc"
