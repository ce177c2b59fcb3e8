#!/usr/bin/env bash
# Runs a command with the services the tests need, in sets of three:
#   - an Xvfb X server on a free display (DISPLAY),
#   - a system tray host (trayer) on that display,
#   - a private PulseAudio daemon with a null sink as default
#     (PULSE_SERVER, QUORVELLA_TEST_SINK).
# The command gets the first set in its environment; every test that uses
# neither the display nor the sound shares it. The others form a pool
# (QUORVELLA_SERVICE_POOL: a folder per set with its `env` and its `lock`):
# a test that uses the display or the sound takes a set of its own from there
# for as long as it runs (tests/support/test_main.cpp), so such tests run side
# by side without moving each other's pointer or hearing each other.
# They and the command are kept apart from the desktop session the script
# runs in: no session bus, no session manager, a runtime folder of their own.
# QUORVELLA_SERVICES=1 tells the tests that all of this is up. Under CI=true
# a service that does not come up ends the script with an error (the tests
# then fail where they would skip without it).
# The services are stopped by process id when the script exits, whatever
# the reason, and the script exits with the command's exit code.
#
# Usage: tests/services.sh [--pool N] CMD [ARGS...]
#   --pool N  sets in the pool (default: the number of processors, so that
#             `ctest -j` up to that number never waits for one)
set -euo pipefail

pool=$(nproc 2>/dev/null || echo 4)
if [[ "${1:-}" == --pool ]]; then
    pool=${2:-}
    shift 2 || true
fi
if (($# == 0)) || ! [[ "$pool" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 [--pool N] CMD [ARGS...]" >&2
    exit 2
fi

# In CI (CI=true) every service must come up: one that does not fails the
# run, where elsewhere a missing tray host only warns.
in_ci=0
case "${CI:-}" in
    "" | 0 | [Ff][Aa][Ll][Ss][Ee]) ;;
    *) in_ci=1 ;;
esac

readonly FIRST_DISPLAY=91
readonly DISPLAY_TRIES=200
readonly SINK_NAME=quorvella_test
# How long a service may take to come up (seconds): far above the normal
# time, since every set starts at once, on a machine that may be busy.
readonly START_SECONDS=60

# Per set (0 is the command's own, 1.. the pool): display number, process ids.
sets=$((pool + 1))
display_nums=()
xvfb_pids=()
tray_pids=()
pulse_pids=()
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

# Stops our child processes $@: SIGTERM, then SIGKILL for any that linger.
stop_pids() {
    local pid i left
    for pid in "$@"; do
        if [[ -n "$pid" ]] && alive "$pid"; then
            kill -TERM "$pid" 2>/dev/null || true
        fi
    done
    for ((i = 0; i < 30; i++)); do
        left=0
        for pid in "$@"; do
            if [[ -n "$pid" ]] && alive "$pid"; then
                left=1
                break
            fi
        done
        ((left)) || break
        sleep 0.1
    done
    for pid in "$@"; do
        [[ -n "$pid" ]] || continue
        if alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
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
    stop_pids "$cmd_pid"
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
    # Tray hosts and sound servers before the displays they are on.
    stop_pids "${tray_pids[@]}" "${pulse_pids[@]}"
    stop_pids "${xvfb_pids[@]}"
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

# --- X servers -------------------------------------------------------------

# Folder of set $1: what it writes and what a test reads to use it.
set_dir() {
    if (($1 == 0)); then
        echo "$work_dir/services"
    else
        echo "$work_dir/pool/$1"
    fi
}

# Starts Xvfb for set $1 on display :$2 (not waiting for it). The server must
# not inherit the selection lock's descriptor, or the lock would stay held
# for as long as it runs.
launch_xvfb() {
    local i=$1 n=$2
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp \
        >"$(set_dir "$i")/xvfb.log" 2>&1 {select_lock}>&- &
    xvfb_pids[i]=$!
    display_nums[i]=$n
}

# Waits until set $1's server answers: 0 once it does, 1 if it could not
# start on its display (it is stopped then).
await_xvfb() {
    local i=$1 n=${display_nums[$1]} pid=${xvfb_pids[$1]} k
    for ((k = 0; k < START_SECONDS * 10; k++)); do
        if ! alive "$pid"; then
            break
        fi
        # Only the server named in the lock file owns the display.
        if [[ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" == "$pid" ]] &&
            xdpyinfo -display ":$n" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    stop_pids "$pid"
    xvfb_pids[i]=""
    return 1
}

for ((i = 0; i < sets; i++)); do
    mkdir -p "$(set_dir "$i")"
done

# Xvfb's own lock files do not keep servers started at the same moment from
# sharing a display number, so runs in parallel pick their numbers one at a
# time under a common lock. The servers start side by side; a set whose
# server did not come up tries the next free number.
select_lock_file=/tmp/.quorvella-xvfb-select.lock
touch "$select_lock_file" 2>/dev/null || true
exec {select_lock}<"$select_lock_file"
if ! flock -w 60 "$select_lock"; then
    log "timed out waiting for $select_lock_file"
    exit 1
fi

next=$FIRST_DISPLAY
waiting=()
for ((i = 0; i < sets; i++)); do
    waiting+=("$i")
done
while ((${#waiting[@]} > 0)); do
    started=()
    for i in "${waiting[@]}"; do
        while [[ -e "/tmp/.X$next-lock" || -e "/tmp/.X11-unix/X$next" ]]; do
            next=$((next + 1))
        done
        if ((next >= FIRST_DISPLAY + DISPLAY_TRIES)); then
            break
        fi
        launch_xvfb "$i" "$next"
        started+=("$i")
        next=$((next + 1))
    done
    if ((${#started[@]} == 0)); then
        log "could not start Xvfb on enough displays from :$FIRST_DISPLAY"
        cat "$(set_dir "${waiting[0]}")/xvfb.log" >&2 2>/dev/null || true
        exit 1
    fi
    waiting=()
    for i in "${started[@]}"; do
        await_xvfb "$i" || waiting+=("$i")
    done
done
exec {select_lock}>&-

# --- tray hosts and sound servers --------------------------------------------

# As root pulseaudio only warns that it is not meant to run as root and
# carries on. Its runtime, state and config dirs all live in the set's
# private dir so nothing is written to $HOME; anonymous auth means no cookie
# is needed.
for ((i = 0; i < sets; i++)); do
    dir=$(set_dir "$i")
    DISPLAY=":${display_nums[i]}" \
        trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
        >"$dir/trayer.log" 2>&1 &
    tray_pids[i]=$!

    mkdir -m 700 "$dir/pulse"
    XDG_RUNTIME_DIR="$dir/pulse" \
        PULSE_STATE_PATH="$dir/pulse/state" \
        PULSE_RUNTIME_PATH="$dir/pulse/runtime" \
        XDG_CONFIG_HOME="$dir/pulse/config" \
        pulseaudio --daemonize=no -n \
        --exit-idle-time=-1 --disallow-exit --disable-shm \
        --realtime=no --high-priority=no \
        --log-target=stderr \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" \
        --load="module-null-sink sink_name=$SINK_NAME rate=44100 channels=2" \
        >"$dir/pulse.log" 2>&1 &
    pulse_pids[i]=$!
done

for ((i = 0; i < sets; i++)); do
    dir=$(set_dir "$i")
    export_display=":${display_nums[i]}"
    tray_up=0
    for ((k = 0; k < START_SECONDS * 10; k++)); do
        if ! alive "${tray_pids[i]}"; then
            break
        fi
        if DISPLAY=$export_display xdotool search --classname trayer >/dev/null 2>&1; then
            tray_up=1
            break
        fi
        sleep 0.1
    done
    if ((tray_up == 0)); then
        cat "$dir/trayer.log" >&2 2>/dev/null || true
        if [[ $in_ci == 1 ]]; then
            log "tray host on $export_display did not come up"
            exit 1
        fi
        log "warning: tray host on $export_display did not come up; tray tests there will see no tray"
    fi

    server="unix:$dir/pulse/native"
    pulse_up=0
    for ((k = 0; k < START_SECONDS * 10; k++)); do
        if PULSE_SERVER=$server pactl info >/dev/null 2>&1; then
            pulse_up=1
            break
        fi
        if ! alive "${pulse_pids[i]}"; then
            break
        fi
        sleep 0.1
    done
    if ((pulse_up == 0)); then
        log "PulseAudio did not come up"
        cat "$dir/pulse.log" >&2 2>/dev/null || true
        exit 1
    fi
    PULSE_SERVER=$server pactl set-default-sink "$SINK_NAME"

    printf 'DISPLAY=%s\nPULSE_SERVER=%s\nPULSE_COOKIE=%s\n' \
        "$export_display" "$server" "$dir/pulse/cookie" >"$dir/env"
    : >"$dir/lock"
done

# The command's own set.
own=$(set_dir 0)
export DISPLAY=":${display_nums[0]}"
export PULSE_SERVER="unix:$own/pulse/native"
export PULSE_COOKIE="$own/pulse/cookie"
# Keep toolkits on the X server above, never on a desktop session's Wayland.
unset WAYLAND_DISPLAY
export QUORVELLA_TEST_SINK="$SINK_NAME"
if ((pool > 0)); then
    export QUORVELLA_SERVICE_POOL="$work_dir/pool"
else
    unset QUORVELLA_SERVICE_POOL
fi

export QUORVELLA_SERVICES=1

# --- the command -----------------------------------------------------------

# Run in the background so signals reach the traps while it runs; keep stdin.
"$@" <&0 &
cmd_pid=$!
cmd_rc=0
wait "$cmd_pid" || cmd_rc=$?
cmd_pid=""
exit "$cmd_rc"
