#!/usr/bin/env bash
# Export figures per effect and per filter, run by hand: `qelt render` of the demo song at 720 x 1280
# (the 15-second recording) on the portrait photo, once for each effect (no filter) and once for each
# filter under one fixed effect, then the heaviest effect with the heaviest filter. For each export:
# wall seconds, CPU seconds (user + system, all threads), peak resident MB and the real-time factor
# (seconds of video per second of wall). A markdown table goes to stdout, progress to stderr.
#   bash bench/effects/effect_export_bench.sh [BUILD_DIR] [ROOT...]
#     ROOT...                 only these effects (root or selector names); no filters then
#   CPUS=0,1                  run every export on these cores (default: all, as the app would)
#   FILTER_EFFECT=Music       the effect the filters run under (default the music player, the lightest)
#   REPEAT=1                  exports per row; the row keeps the run with the least wall time
# Target: the heaviest effect with the heaviest filter at least 5x real time. Wall time counts
# whatever else the machine runs; CPU seconds are the steadier figure on a busy machine.
set -euo pipefail
build=${1:-build}
shift || true
qelt="$build/qelt"
song="$build/generated/demo_song.wav"
photo=tests/fixtures/portrait_photo.jpg
cpus=${CPUS:-$(taskset -pc $$ | awk -F': ' '{print $2}')}
filterEffect=${FILTER_EFFECT:-Music}
repeat=${REPEAT:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# export LABEL RENDER-OPTIONS...: one table row; sets cpu (CPU seconds of the kept run).
export_row() {
    local label=$1
    shift
    local best="" row=""
    for _ in $(seq "$repeat"); do
        rm -rf "$work/storage"
        if ! taskset -c "$cpus" /usr/bin/time -f "%e %U %S %M" -o "$work/time" \
            "$qelt" render "$song" --size 720 --photo "$photo" --storage "$work/storage" "$@" \
            > "$work/out" 2> "$work/err"; then
            echo "effect_export_bench: $label failed:" >&2
            tail -5 "$work/err" >&2
            exit 1
        fi
        local seconds
        seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$(tail -1 "$work/out")")
        read -r wall user sys peak < "$work/time"
        if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$wall
            cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }')
            row=$(awk -v l="$label" -v w="$wall" -v c="$cpu" -v p="$peak" -v v="$seconds" 'BEGIN {
                printf "| %s | %.2f | %.1f | %.0f | %.1fx |", l, w, c, p / 1024, v / w }')
        fi
    done
    echo "$row"
    echo "effect_export_bench: $row" >&2
}

header() {
    echo
    echo "| $1 | wall s | CPU s | peak MB | real time |"
    echo "|---|---|---|---|---|"
}

echo "Demo song, 720 x 1280, on cores $cpus ($(taskset -c "$cpus" nproc) of them), load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ $# -gt 0 ]; then
    printf '%s\n' "$@" > "$work/effects.txt"
else
    "$qelt" effects | awk '/^(Not built yet|Filters)/ { exit } /^  / { print $2 }' > "$work/effects.txt"
fi

header "effect (no filter)"
heaviest="" heaviestCpu=0
while read -r root; do
    export_row "$root" --effect "$root"
    if awk -v a="$cpu" -v b="$heaviestCpu" 'BEGIN { exit !(a > b) }'; then heaviest=$root heaviestCpu=$cpu; fi
done < "$work/effects.txt"
[ $# -gt 0 ] && exit 0

header "filter (under $filterEffect)"
export_row "none" --effect "$filterEffect"
heaviestFilter="" heaviestFilterCpu=0
"$qelt" effects | awk '/^Filters/ { on = 1; next } on && /^  / { print $1 }' > "$work/filters.txt"
while read -r filter; do
    export_row "$filter" --effect "$filterEffect" --filter "$filter"
    if awk -v a="$cpu" -v b="$heaviestFilterCpu" 'BEGIN { exit !(a > b) }'; then
        heaviestFilter=$filter heaviestFilterCpu=$cpu
    fi
done < "$work/filters.txt"

header "heaviest pair (target >= 5x)"
export_row "$heaviest + $heaviestFilter" --effect "$heaviest" --filter "$heaviestFilter"
