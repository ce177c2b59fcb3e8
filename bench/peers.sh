#!/usr/bin/env bash
# The program beside other players of this machine, as a user meets them
# (bench/bench_peers.cpp), in one sitting: run by run, every player once per
# measure in each run, all on the same CPUs. It prints four tables of the
# median of the runs with the lowest and highest run beside it, each
# followed by the ratios to the best peer (the lowest median among mpv, VLC,
# Audacious GTK and Qt, and SMPlayer):
#   start    launch to the first sample of a tone on the sink (WAV, MP3,
#            WMA, M4A; timed to the sample on the sink's own clock), launch
#            to a window, launch to a video's first picture (MP4, AVI)
#   gaps     the silence between two 5 s files of the same tone played in a
#            row in each player's continuous play (WAV, MP3, FLAC, Ogg
#            Vorbis, WMA, M4A, ALAC, RM, and an MP3 file followed by a FLAC
#            file)
#   playing  CPU (user + system, percent of one CPU) and wake-ups
#            (voluntary context switches per second, all threads) while a
#            long WAV or MP3 file plays
#   memory   resident (RSS) and proportional (PSS, a page shared with other
#            processes counted in part) memory of the player's processes,
#            a second into an MP3 and a WMA file, idling with a window, and
#            after a minute of a long MP3 file
# paplay, libmpv alone and a bare Qt window are measured beside them as the
# floors the sink, the engine and the toolkit set. A player that cannot
# play a kind of file gets "-", with the reason below the tables.
#
# Every start of every player is in a new home (HOME, XDG folders, runtime
# folder, the player's profile), so no measure meets what an earlier one
# left (a reloaded play list, a history, settings): a copy of what the
# player's first use left, as a user meets a player after it (Audacious's
# plugin list, what SMPlayer learnt of its mpv, the program's control
# library registered): what a first start with nothing to play left, and
# the files a first play added, none it changed. The sound
# server is the bench's own PulseAudio with the daemon's default settings,
# as a user's session has it (bench/peers-sound.sh): shared memory, raised
# priorities. The players run as one unprivileged user (nobody when the
# script runs as root), the user the sound server runs as. The players run
# on --cpus; the display, the sound server and the bench with its recorder
# run on --service-cpus, apart from them, so that neither the servers' work
# nor the measuring takes CPU time from a player, and a player's threads
# never hold up the servers that draw and sound for it.
#
#   bench/peers.sh [FLAGS] [BUILD_DIR] [BEFORE...]
#
#   BUILD_DIR     the build to measure (default: build)
#   BEFORE        the program built before a change, or its build folder,
#                 measured beside it as "quorvella before"; several are
#                 measured as "quorvella before 1", "quorvella before 2" ...
#   --cpus LIST   the CPUs every player runs on, as taskset takes them
#                 (default 0-2)
#   --service-cpus LIST
#                 the CPUs of the display, the sound server and the bench
#                 itself, none of them a player's (default 3-4)
#   --runs N      runs (default 5)
#   --play S      seconds of playing over which CPU and wake-ups are
#                 averaged (default 10)
#   --minute S    seconds of playing before the memory "after a minute"
#                 is read (default 60)
#   --quick       a quick look while working: --runs 2 --play 3 --minute 10
#   --only REGEX  only the measures whose name matches (MEASURE/PLAYER/RUN,
#                 e.g. 'Gap_.*/quorvella' or 'FirstSound_wma')
#
# The other players (mpv, vlc, audacious, smplayer) are for measuring only:
# this script installs them from Debian when it runs as root and they are
# missing, else measures without them and says so. Nothing of the build or
# the tests needs them. The machine should be otherwise idle for figures
# worth keeping; the load averages are printed with the tables.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    awk '/^#   bench\/peers.sh/ { on = 1 } /^# The other players/ { on = 0 } on' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

cpus=0-2 service_cpus=3-4 runs=5 play=10 minute=60 only=""
positional=()
while (($#)); do
    case $1 in
    --cpus) cpus=${2:?}; shift 2 ;;
    --service-cpus) service_cpus=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --play) play=${2:?}; shift 2 ;;
    --minute) minute=${2:?}; shift 2 ;;
    --quick) runs=2 play=3 minute=10; shift ;;
    --only) only=${2:?}; shift 2 ;;
    -h | --help) usage ;;
    -*) echo "peers: unknown flag $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
    esac
done

for n in "$runs" "$play" "$minute"; do [[ $n =~ ^[1-9][0-9]*$ ]] || usage; done
for set in "$cpus" "$service_cpus"; do
    taskset -c "$set" true 2>/dev/null || { echo "peers: taskset does not take the CPUs '$set'" >&2; exit 2; }
done
# The CPUs of a set, one a line, as the kernel lists an affinity.
cpus_of() { taskset -c "$1" grep Cpus_allowed_list /proc/self/status | cut -f2 | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }'; }
shared=$(comm -12 <(cpus_of "$cpus" | sort) <(cpus_of "$service_cpus" | sort) | paste -sd, -)
[[ -z $shared ]] || { echo "peers: --cpus and --service-cpus share CPU $shared" >&2; exit 2; }

build=${positional[0]:-$here/../build}
bench=$build/bench/bench_peers
[[ -x $bench ]] || { echo "peers: $bench is not built (configure with -DQUORVELLA_BENCH=ON)" >&2; exit 1; }
befores=()
for before in "${positional[@]:1}"; do
    if [[ -d $before ]]; then before=$before/app/quorvella; fi
    if [[ ! -x $before || $before == *:* ]]; then echo "peers: $before is not a program" >&2; exit 1; fi
    befores+=("$before")
done

peers=(mpv vlc audacious smplayer)
missing=()
for p in "${peers[@]}"; do command -v "$p" >/dev/null || missing+=("$p"); done
if ((${#missing[@]})); then
    if ((EUID == 0)) && command -v apt-get >/dev/null; then
        echo "peers: installing ${missing[*]} to measure them (not needed by the build or the tests)"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "peers: ${missing[*]} not installed; measuring without them"
    fi
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ((${#befores[@]})); then
    QUORVELLA_BENCH_BEFORE=$(IFS=:; echo "${befores[*]}")
    export QUORVELLA_BENCH_BEFORE
fi
# The players' user, who is the sound server's: never root, which VLC refuses.
user=$(id -u)
((EUID != 0)) || user=$(id -u nobody)
export QUORVELLA_PEERS_CPUS=$cpus QUORVELLA_PEERS_RUNS=$runs QUORVELLA_PEERS_PLAY=$play QUORVELLA_PEERS_MINUTE=$minute
export QUORVELLA_PEERS_USER=$user
filter=()
# Every player is started once first, as in a whole run.
[[ -n $only ]] && filter=(--benchmark_filter="WarmUp|$only")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
runs_said="$runs runs"
((runs > 1)) || runs_said="1 run"
echo "peers: $runs_said, players on CPUs $cpus, services on CPUs $service_cpus; the load averages are $load_before"
# One display and one sound server: the players take turns. All that is
# started here but the players stays on the services' CPUs.
taskset -c "$service_cpus" "$here/../tests/services.sh" --pool 0 \
    "$here/peers-sound.sh" "$user" "$bench" --benchmark_format=json "${filter[@]}" >"$out/runs.json"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$out/runs.json" "$cpus" "$service_cpus" "$runs" "$play" "$minute" "$load_before" "$load_after" <<'PY'
import json, re, statistics, sys
path, cpus, service_cpus, runs, play, minute, load_before, load_after = sys.argv[1:]

values, errors, order = {}, {}, []
for b in json.load(open(path))["benchmarks"]:
    m = re.match(r"^([^/]+)/(.+)/(\d+)(?:/iterations:\d+)?$", b["name"])
    if not m: continue
    measure, player = m.group(1), m.group(2)
    if player not in order: order.append(player)
    if b.get("error_occurred"):
        errors.setdefault((measure, player), b.get("error_message", "failed"))
        continue
    for k, v in b.items():
        if isinstance(v, (int, float)) and (k in ("value", "wakeups_per_s") or k.endswith("_MiB")):
            values.setdefault((measure, player, k), []).append(v)

def kind(p):
    if p == "quorvella": return 0
    if p.startswith("quorvella"): return 1
    return 3 if p.endswith("(reference)") else 2
players = sorted(order, key=lambda p: (kind(p), order.index(p)))
peers = [p for p in players if kind(p) == 2]

def median(measure, player, key="value"):
    v = values.get((measure, player, key))
    return statistics.median(v) if v else None

# Columns: (measure, counter, heading, unit); the unit says how a figure is
# written and compared: ms and % and /s and MiB by ratio, gaps by difference.
tables = [
    ("Start (ms from launch)", [
        ("FirstSound_wav", "value", "first sound WAV", "ms"),
        ("FirstSound_mp3", "value", "first sound MP3", "ms"),
        ("FirstSound_wma", "value", "first sound WMA", "ms"),
        ("FirstSound_m4a", "value", "first sound M4A", "ms"),
        ("Window", "value", "launch → window", "ms"),
        ("Video_mp4", "value", "first picture MP4", "ms"),
        ("Video_avi", "value", "first picture AVI", "ms"),
    ]),
    ("Gaps in continuous play (ms of silence between two files)", [
        ("Gap_wav", "value", "WAV → WAV", "gap"),
        ("Gap_mp3", "value", "MP3 → MP3", "gap"),
        ("Gap_flac", "value", "FLAC → FLAC", "gap"),
        ("Gap_ogg", "value", "Ogg → Ogg", "gap"),
        ("Gap_wma", "value", "WMA → WMA", "gap"),
        ("Gap_m4a", "value", "M4A → M4A", "gap"),
        ("Gap_alac", "value", "ALAC → ALAC", "gap"),
        ("Gap_rm", "value", "RM → RM", "gap"),
        ("Gap_mp3_flac", "value", "MP3 → FLAC", "gap"),
    ]),
    ("Playing", [
        ("Playing_wav", "value", "CPU WAV", "%"),
        ("Playing_mp3", "value", "CPU MP3", "%"),
        ("Playing_wav", "wakeups_per_s", "wake-ups/s WAV", "/s"),
        ("Playing_mp3", "wakeups_per_s", "wake-ups/s MP3", "/s"),
    ]),
    ("Memory (MiB, all the player's processes)", [
        ("FirstSound_mp3", "playing_RSS_MiB", "RSS 1 s into MP3", "MiB"),
        ("FirstSound_mp3", "playing_PSS_MiB", "PSS 1 s into MP3", "MiB"),
        ("FirstSound_wma", "playing_RSS_MiB", "RSS 1 s into WMA", "MiB"),
        ("FirstSound_wma", "playing_PSS_MiB", "PSS 1 s into WMA", "MiB"),
        ("Window", "idle_RSS_MiB", "RSS idle", "MiB"),
        ("Window", "idle_PSS_MiB", "PSS idle", "MiB"),
        ("Minute_mp3", "value", f"RSS after {minute} s of MP3", "MiB"),
        ("Minute_mp3", "PSS_MiB", f"PSS after {minute} s of MP3", "MiB"),
    ]),
]
# The floors the ratio tables also give, in brackets.
references = {
    "FirstSound": ("FirstSound_wav", "paplay (reference)", "paplay WAV"),
    "Window": ("Window", "bare Qt window (reference)", "bare window"),
}

def number(v, unit):
    if unit in ("ms", "gap", "/s"): return f"{v:.0f}"
    return f"{v:.1f}"

def cell(measure, player, key, unit):
    v = values.get((measure, player, key))
    if not v: return "-"
    s = number(statistics.median(v), unit)
    if len(v) > 1: s += f" ({number(min(v), unit)}–{number(max(v), unit)})"
    return s

def ratio(measure, player, key, unit):
    v = median(measure, player, key)
    best = [median(measure, p, key) for p in peers]
    best = min((b for b in best if b is not None), default=None)
    if v is None or best is None: return "-"
    if unit == "gap":
        d = v - best
        return "0" if abs(d) < 0.5 else f"{d:+.0f} ms"
    s = f"×{v / best:.2f}" if best > 0 else "-"
    ref = references.get(measure.split("_")[0])
    if ref and key == "value":
        r = median(ref[0], ref[1])
        if r: s += f" (×{v / r:.1f})"
    return s

def table(columns, fill):
    print("| player | " + " | ".join(c[2] for c in columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for p in players:
        cells = [fill(m, p, k, u) for m, k, _, u in columns]
        if any(c != "-" for c in cells): print(f"| {p} | " + " | ".join(cells) + " |")

def measured(columns):
    return any(values.get((m, p, k)) for m, k, _, _ in columns for p in players)

print()
said = "1 run" if runs == "1" else f"{runs} runs"
print(f"Medians of {said} (lowest–highest), players taking turns run by run on CPUs {cpus} "
      f"(display, sound server and bench on CPUs {service_cpus}), each start in a new home; "
      f"CPU and wake-ups over {play} s of playing. Load averages {load_before} before, {load_after} after.")
for title, columns in tables:
    if not measured(columns): continue
    print(f"\n{title}\n")
    table(columns, cell)
    gaps = columns[0][3] == "gap"
    refs = [f"×{references[k][2]}" for k in references
            if any(m.startswith(k) and key == "value" for m, key, _, _ in columns)]
    print(f"\nTo the best peer ({'difference' if gaps else 'ratio'}" +
          (f"; in brackets {', '.join(refs)}" if refs else "") + ")\n")
    table(columns, ratio)

skipped = {}
shown = {m for _, columns in tables for m, _, _, _ in columns}
for (measure, player), why in errors.items():
    if measure in shown and not values.get((measure, player, "value")):
        skipped.setdefault((player, why), []).append(measure)
if skipped:
    print("\n\"-\": not measured")
    for (player, why), measures in sorted(skipped.items(), key=lambda x: players.index(x[0][0])):
        print(f"- {player}: {', '.join(measures)}: {why}")
PY
