#!/usr/bin/env bash
# Checks that the program's folders only look down (HACKING.md, "Floors"):
#   platform (1), core and softbtn (2), players and tools (3), mainwindow (4), app (5).
# Fails when a source file includes a header of a higher floor, when two
# folders of one floor include each other, or when a library links a
# library of its own or a higher floor. Tests, benchmarks and fuzz targets
# stand above everything and are not checked.
#   scripts/check-floors.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A floor=([platform]=1 [core]=2 [softbtn]=2 [players]=3 [tools]=3 [mainwindow]=4 [app]=5)
declare -A library=([quorvella_platform]=platform [quorvella_core]=core [quorvella_softbtnhost]=softbtn
                    [Vantrellis]=softbtn [quorvella_players]=players [quorvella_tools]=tools
                    [quorvella_mainwindow]=mainwindow [quorvella_app]=app)
status=0
declare -A sameFloor=()

# Includes: every '#include "folder/..."' of every source file of a folder.
for from in "${!floor[@]}"; do
    while IFS=$'\t' read -r where to; do
        [[ -n "${floor[$to]:-}" ]] || continue
        if ((floor[$to] > floor[$from])); then
            echo "$where: $from (floor ${floor[$from]}) includes $to (floor ${floor[$to]})" >&2
            status=1
        elif [[ "$to" != "$from" && ${floor[$to]} -eq ${floor[$from]} ]]; then
            sameFloor["$from>$to"]="$where"
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$from" |
             sed -E 's/^([^:]+:[0-9]+):[^"]*"([a-z_]+)\/.*/\1\t\2/')
done

# Folders of one floor may include each other one way only.
for pair in "${!sameFloor[@]}"; do
    from=${pair%%>*}
    to=${pair##*>}
    if [[ -n "${sameFloor["$to>$from"]:-}" && "$from" < "$to" ]]; then
        echo "${sameFloor[$pair]}: $from includes $to, and ${sameFloor["$to>$from"]}: $to includes $from" >&2
        status=1
    fi
done

# Links: the libraries named in each target_link_libraries call of a folder's
# CMakeLists.txt (the call may run over several lines).
for from in "${!floor[@]}"; do
    list="$from/CMakeLists.txt"
    [[ -f "$list" ]] || continue
    while read -r lineno call; do
        read -r -a words <<<"${call//[()]/ }"
        own=${library[${words[1]}]:-}
        [[ -n "$own" ]] || continue
        for word in "${words[@]:2}"; do
            to=${library[$word]:-}
            [[ -n "$to" && "$to" != "$own" ]] || continue
            if ((floor[$to] >= floor[$own])); then
                echo "$list:$lineno: ${words[1]} (floor ${floor[$own]}) links $word (floor ${floor[$to]})" >&2
                status=1
            fi
        done
    done < <(awk '/target_link_libraries[[:space:]]*\(/ { call = ""; start = NR; open = 1 }
                  open { call = call " " $0; if ($0 ~ /\)/) { print start, call; open = 0 } }' "$list")
done

if ((status == 0)); then
    echo "check-floors: every include and every link looks down"
fi
exit $status
