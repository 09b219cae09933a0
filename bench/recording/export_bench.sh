#!/usr/bin/env bash
# Whole-export benchmark, run by hand: `qelt render` of the demo song at 720 x 1280 against encoding
# the same frames alone with libx264 (same bit rate, key-frame interval and preset), in one run,
# with the peak memory of each.
#   bash bench/recording/export_bench.sh [BUILD_DIR]
# Under `taskset -c 0,1` both sides run on the same two cores (the recorder counts usable cores).
set -euo pipefail
build=${1:-build}
qelt="$build/qelt"
song="$build/generated/demo_song.wav"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # label, command...: wall seconds and peak resident kilobytes
    local label=$1; shift
    /usr/bin/time -v -o "$work/$label.time" "$@" > "$work/$label.out" 2> "$work/$label.err"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$work/$label.time")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$label.time")
}

measure export "$qelt" render "$song" --size 720 --storage "$work/storage"
video=$(tail -1 "$work/export.out")
export_wall=$wall export_peak=$peak
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")

# The same frames, decoded to raw yuv420p first so that only the encoding is timed.
ffmpeg -v error -y -i "$video" -an -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"
measure encode ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 720x1280 -r 30 -i "$work/frames.yuv" \
    -c:v libx264 -preset veryfast -b:v 5909760 -g 90 -keyint_min 90 -pix_fmt yuv420p "$work/alone.mp4"
encode_wall=$wall encode_peak=$peak

awk -v s="$seconds" -v ew="$export_wall" -v ep="$export_peak" -v cw="$encode_wall" -v cp="$encode_peak" 'BEGIN {
    printf "video:          %.2f s at 720 x 1280\n", s
    printf "export:         %.2f s wall, %.1fx real time (target >= 5x), peak %.0f MB (target < 400)\n", ew, s / ew, ep / 1024
    printf "encode alone:   %.2f s wall, peak %.0f MB\n", cw, cp / 1024
    printf "export/encode:  %.2fx (target <= 1.25x)\n", ew / cw
}'
