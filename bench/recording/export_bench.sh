#!/usr/bin/env bash
# Whole-export benchmark, run by hand: `qelt render` at 720 x 1280 of the demo song (20 s) and of a
# song of several minutes (the demo song looped to 4 minutes, as an mp3), against encoding the same
# frames alone with libx264 at its best thread count (same bit rate, key-frame interval, scene-cut
# setting and preset), on all usable cores and again on two (taskset -c 0,1), with peak memory.
# Each figure is the best of REPEAT runs (default 3), as the machine may be busy with other work.
#   bash bench/recording/export_bench.sh [BUILD_DIR]
# Targets: export within 1.15x of the best encode alone on all cores, 1.35x on two; peak < 300 MB.
set -euo pipefail
build=${1:-build}
qelt="$build/qelt"
demo="$build/generated/demo_song.wav"
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long="$work/long_song.mp3"
ffmpeg -v error -y -stream_loop 11 -i "$demo" -c:a libmp3lame -b:a 192k "$long"

# measure CPUS LABEL COMMAND...: sets wall (best seconds of $repeat runs) and peak (its peak KB).
measure() {
    local cpus=$1 label=$2
    shift 2
    wall="" peak=""
    for _ in $(seq "$repeat"); do
        taskset -c "$cpus" /usr/bin/time -v -o "$work/$label.time" "$@" > "$work/$label.out" 2> "$work/$label.err"
        local w p
        w=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$work/$label.time")
        p=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$label.time")
        if [ -z "$wall" ] || awk -v a="$w" -v b="$wall" 'BEGIN {exit !(a < b)}'; then wall=$w peak=$p; fi
    done
}

# encode_command THREADS: sets `encode` to the frames alone through libx264 as the recorder sets it up
# (an array, since taskset runs programs, not shell functions).
encode_command() {
    encode=(ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 720x1280 -r 30 -i "$work/frames.yuv" -an
        -c:v libx264 -preset veryfast -b:v 5909760 -g 90 -keyint_min 90 -x264-params scenecut=0
        -threads "$1" -pix_fmt yuv420p "$work/alone.mp4")
}

all_cpus=$(taskset -pc $$ | awk -F': ' '{print $2}')
for setting in "all:$all_cpus" "two:0,1"; do
    name=${setting%%:*} cpus=${setting#*:}
    cores=$(taskset -c "$cpus" nproc)
    echo "== $cores cores ($cpus)"

    best_encode="" best_threads=""
    for song in "$demo" "$long"; do
        measure "$cpus" export "$qelt" render "$song" --size 720 --storage "$work/storage"
        export_wall=$wall export_peak=$peak
        video=$(tail -1 "$work/export.out")
        seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
        if [ -z "$best_encode" ]; then
            # The frames of the first export, decoded to raw yuv420p so that only encoding is timed.
            ffmpeg -v error -y -i "$video" -an -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"
            for threads in 0 "$cores" $((cores + 1)) $((cores * 2)); do
                encode_command "$threads"
                measure "$cpus" encode "${encode[@]}"
                awk -v t="$threads" -v w="$wall" -v p="$peak" 'BEGIN {
                    printf "  encode alone, -threads %-3s %6.2f s, peak %4.0f MB\n", t, w, p / 1024 }'
                if [ -z "$best_encode" ] || awk -v a="$wall" -v b="$best_encode" 'BEGIN {exit !(a < b)}'; then
                    best_encode=$wall best_threads=$threads
                fi
            done
        fi
        limit=$([ "$name" = all ] && echo 1.15 || echo 1.35)
        awk -v song="$(basename "$song")" -v s="$seconds" -v w="$export_wall" -v p="$export_peak" -v e="$best_encode" \
            -v t="$best_threads" -v limit="$limit" 'BEGIN {
            printf "  export of %-15s %.2f s of video in %.2f s, peak %.0f MB (target < 300): %.2fx the best encode alone (%.2f s at -threads %s; target <= %.2fx)\n",
                song, s, w, p / 1024, w / e, e, t, limit
        }'
        rm -f "$work"/storage/Corvatel_qelt/*.mp4
    done
done
