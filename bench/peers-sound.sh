#!/usr/bin/env bash
# The sound server bench/peers.sh measures the players against: run under
# tests/services.sh, it starts a PulseAudio of its own with the daemon's
# default settings, as a user's session starts it (shared memory with its
# clients, a raised priority and a real-time sink thread), and runs the
# command with it in place of the test server. The test server's flags
# (no shared memory, no raised or real-time priority) make every player
# wake less often than a user's server does.
#
# Its one sink is a null sink of the test sink's name, recorded by the
# bench; its socket, state and configuration are in a folder of its own, it
# reaches no session bus (services.sh sees to that) and stops by process id
# when the command ends.
#
#   bench/peers-sound.sh USER_ID CMD [ARGS...]
#
# USER_ID: the user the server runs as, the one the players run as (the
# server shares memory only with clients of its own user). When the script
# runs as root, the priorities the server cannot take as that user are given
# to it as a user's session gives them (what rtkit grants): nice -11 for its
# threads, round-robin real time at priority 5 for the sink's thread.
set -euo pipefail

user=${1:?usage: peers-sound.sh USER_ID CMD [ARGS...]}
shift
sink=${QUORVELLA_TEST_SINK:?run under tests/services.sh}

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvella-peers-sound.XXXXXX")
pid=""
stop() {
    if [[ -n $pid ]]; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT

as_user=()
if [[ $user != "$(id -u)" ]]; then
    chown "$user:$user" "$dir"
    as_user=(setpriv "--reuid=$user" "--regid=$user" --clear-groups)
fi
chmod 755 "$dir"

# The daemon's settings are its defaults (no daemon.conf of its own); it
# stays up while the bench runs and loads just what the bench needs.
"${as_user[@]}" env HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" \
    PULSE_STATE_PATH="$dir/state" PULSE_RUNTIME_PATH="$dir/runtime" \
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load="module-null-sink sink_name=$sink rate=44100 channels=2" \
    >"$dir/log" 2>&1 &
pid=$!

export PULSE_SERVER="unix:$dir/native"
unset PULSE_COOKIE
up=0
for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then up=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ((up == 0)); then
    echo "peers: the bench's sound server did not come up" >&2
    cat "$dir/log" >&2
    exit 1
fi
pactl set-default-sink "$sink"

# What a user's session gives the server where it cannot take it itself.
if ((EUID == 0)); then
    for task in /proc/"$pid"/task/*; do
        tid=${task##*/}
        renice -n -11 -p "$tid" >/dev/null
        if [[ $(cat "$task/comm") == null-sink ]]; then chrt --reset-on-fork -r -p 5 "$tid"; fi
    done
fi
policy=$(for task in /proc/"$pid"/task/*; do
    printf '%s: %s; ' "$(cat "$task/comm")" "$(chrt -p "${task##*/}" | sed -n 's/.*policy: //p')"
done)
echo "peers: sound server (PulseAudio, default settings) as user $user, nice $(ps -o ni= -p "$pid" | tr -d ' '); threads ${policy%; }" >&2

"$@"
