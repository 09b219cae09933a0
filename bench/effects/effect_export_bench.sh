#!/usr/bin/env bash
# Export speed with one effect root on, run by hand: `qelt render --effect ROOT` of the demo song at
# 720 x 1280 (the 15-second recording), on all cores and under `taskset -c 0,1`, as times real time.
#   bash bench/effects/effect_export_bench.sh [BUILD_DIR] [ROOT]      (ROOT defaults to FireE)
# Target: at least 5x real time for FireE.
set -euo pipefail
build=${1:-build}
root=${2:-FireE}
qelt="$build/qelt"
song="$build/generated/demo_song.wav"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # label, prefix command...: prints the speed of one export
    local label=$1; shift
    local start end video seconds
    start=$(date +%s.%N)
    video=$("$@" "$qelt" render "$song" --size 720 --effect "$root" --storage "$work/$label" 2> /dev/null | tail -1)
    end=$(date +%s.%N)
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
    awk -v l="$label" -v r="$root" -v s="$seconds" -v w="$(echo "$end - $start" | bc)" 'BEGIN {
        printf "%-10s %s: %.2f s of video in %.2f s wall, %.1fx real time (target >= 5x)\n", l, r, s, w, s / w }'
}

run all-cores env
run two-cores taskset -c 0,1
