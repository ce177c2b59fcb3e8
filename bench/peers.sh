#!/usr/bin/env bash
# The program beside other players of this machine, measured in one run
# (bench/bench_peers.cpp): first sound of an MP3, memory while it plays,
# start to window, memory idling, the gap between two WAV files in
# continuous play. Each player is pinned to CPUs 0-2; medians of 5; each
# figure with its ratio to the reference measured in the same run (paplay
# for sound, a bare Qt window for the window).
#
#   bench/peers.sh [build folder] [program built before the change]
#
# The other players (mpv, vlc, audacious, smplayer) are for measuring only:
# this script installs them from Debian when it runs as root and they are
# missing, else measures without them and says so. Nothing of the build or
# the tests needs them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
before=${2:-}
bench=$build/bench/bench_peers
[[ -x $bench ]] || { echo "peers: $bench is not built (configure with -DQUORVELLA_BENCH=ON)" >&2; exit 1; }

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

json=$(mktemp)
trap 'rm -f "$json"' EXIT
[[ -n $before ]] && export QUORVELLA_BENCH_BEFORE=$before
"$here/../tests/services.sh" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "${@:3}"

python3 - "$json" <<'PY'
import json, sys, re
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
rows = {}
for b in runs:
    what, player = re.match(r"([^/]+)/(.*?)/iterations", b["name"]).groups()
    r = rows.setdefault(player, {})
    r[what] = b["real_time"]
    for k in ("playing_MiB", "idle_MiB"):
        if k in b: r[k] = b[k]
ref_sound = next((r.get("FirstSound") for p, r in rows.items() if p.startswith("paplay")), None)
ref_window = next((r.get("LaunchToWindow") for p, r in rows.items() if p.startswith("bare")), None)
def cell(v, ref=None, unit="ms"):
    if v is None: return "-"
    s = f"{v:.0f} {unit}" if unit == "ms" else f"{v:.1f} MiB"
    return s + (f" (x{v / ref:.1f})" if ref else "")
print()
print("| player | first sound (x paplay) | RSS playing | launch -> window (x bare window) | idle RSS | WAV -> WAV gap |")
print("|---|---|---|---|---|---|")
for p, r in rows.items():
    print(f"| {p} | {cell(r.get('FirstSound'), ref_sound)} | {cell(r.get('playing_MiB'), unit='MiB')} | "
          f"{cell(r.get('LaunchToWindow'), ref_window)} | {cell(r.get('idle_MiB'), unit='MiB')} | {cell(r.get('WavGap'))} |")
PY
