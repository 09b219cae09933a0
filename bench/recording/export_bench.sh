#!/usr/bin/env bash
# Whole-export benchmark, run by hand: `qelt render` at 720 x 1280 of the demo song (20 s) and of a
# song of several minutes (the demo song looped to 4 minutes, as an mp3), against encoding the same
# frames alone with libx264 at its best thread count (same bit rate, key-frame interval, scene-cut
# setting and preset), on all usable cores and again on two (taskset -c 0,1), with peak memory.
#   bash bench/recording/export_bench.sh [BUILD_DIR]
# Targets: export within 1.15x of the best encode alone on all cores, 1.35x on two; peak < 300 MB.
#
# "Alone" encodes the very pictures the export sends libx264: `export_frames` runs the same export
# and writes them out raw (encoded alone at the recorder's thread count they give the export's own
# H.264, byte for byte). The frames decoded from the finished video, the reference this script used
# before, are smoother than those (the encoder's losses smooth them) and cheaper to encode; their
# time at the same thread count is printed too, for comparison with older figures.
#
set -euo pipefail
build=${1:-build}
qelt="$build/qelt"
export_frames="$build/bench/recording/export_frames"
demo="$build/generated/demo_song.wav"
repeat=${REPEAT:-5}
effects=${EFFECTS:-Music ShapeMagic}
seed=${SEED:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long="$work/long_song.mp3"
ffmpeg -v error -y -stream_loop 11 -i "$demo" -c:a libmp3lame -b:a 192k "$long"

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -g "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# measure CPUS LABEL COMMAND...: runs COMMAND $repeat times on CPUS and sets wall and cpu (medians,
# seconds) and peak (the largest, KB).
measure() {
    local cpus=$1 label=$2
    shift 2
    : > "$work/walls" && : > "$work/cpus"
    peak=0
    for _ in $(seq "$repeat"); do
        taskset -c "$cpus" /usr/bin/time -f "%e %U %S %M" -o "$work/$label.time" "$@" > "$work/$label.out" 2> "$work/$label.err"
        read -r w u s p < <(tail -1 "$work/$label.time")
        echo "$w" >> "$work/walls"
        awk -v u="$u" -v s="$s" 'BEGIN {print u + s}' >> "$work/cpus"
        [ "$p" -gt "$peak" ] && peak=$p
    done
    wall=$(median "$work/walls") cpu=$(median "$work/cpus")
}

# encode_command THREADS [FRAMES]: sets `encode` to the frames alone (default: the export's own)
# through libx264 as the recorder sets it up (an array, since taskset runs programs, not shell functions).
encode_command() {
    encode=(ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 720x1280 -r 30 -i "${2:-$work/frames.yuv}" -an
        -c:v libx264 -preset veryfast -b:v 5909760 -g 90 -keyint_min 90 -x264-params scenecut=0
        -threads "$1" -pix_fmt yuv420p "$work/alone.mp4")
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

all_cpus=$(taskset -pc $$ | awk -F': ' '{print $2}')
echo "qelt render --seed $seed, $repeat runs each; medians of wall and CPU (user + sys) seconds, largest peak"
for setting in "all:$all_cpus" "two:0,1"; do
    name=${setting%%:*} cpus=${setting#*:}
    cores=$(taskset -c "$cpus" nproc)
    limit=$([ "$name" = all ] && echo 1.15 || echo 1.35)
    for effect in $effects; do
        echo "== $cores cores ($cpus), --effect $effect, load average $(load)"
        best_encode="" best_threads="" best_cpu=""
        for song in "$demo" "$long"; do
            measure "$cpus" export "$qelt" render "$song" --size 720 --effect "$effect" --seed "$seed" \
                --storage "$work/storage"
            export_wall=$wall export_cpu=$cpu export_peak=$peak
            video=$(tail -1 "$work/export.out")
            seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
            if [ -z "$best_encode" ]; then
                # The pictures this export sends libx264, written out raw by the same export, so
                # that only encoding is timed; and, for comparison, the frames decoded from its video.
                "$export_frames" "$work/frames.yuv" render "$song" --size 720 --effect "$effect" --seed "$seed" \
                    --storage "$work/storage" > /dev/null 2>&1
                ffmpeg -v error -y -i "$video" -an -f rawvideo -pix_fmt yuv420p "$work/decoded.yuv"
                for threads in $(printf '%s\n' 0 4 6 8 "$cores" $((cores + 1)) $((cores * 2)) | awk '!seen[$1]++'); do
                    encode_command "$threads"
                    measure "$cpus" encode "${encode[@]}"
                    awk -v t="$threads" -v w="$wall" -v c="$cpu" -v p="$peak" 'BEGIN {
                        printf "  encode alone, -threads %-3s %6.2f s, %5.2f CPU s, peak %4.0f MB\n", t, w, c, p / 1024 }'
                    if [ -z "$best_encode" ] || awk -v a="$wall" -v b="$best_encode" 'BEGIN {exit !(a < b)}'; then
                        best_encode=$wall best_threads=$threads best_cpu=$cpu
                    fi
                done
                encode_command "$best_threads" "$work/decoded.yuv"
                measure "$cpus" encode "${encode[@]}"
                awk -v t="$best_threads" -v w="$wall" -v c="$cpu" -v e="$best_encode" 'BEGIN {
                    printf "  (the frames decoded from the video instead, -threads %s: %.2f s, %.2f CPU s; the export'"'"'s own take %.2fx that)\n", t, w, c, e / w }'
                rm -f "$work/decoded.yuv" "$work"/storage/Corvatel_qelt/*.mp4
            fi
            awk -v song="$(basename "$song")" -v s="$seconds" -v w="$export_wall" -v c="$export_cpu" \
                -v p="$export_peak" -v e="$best_encode" -v ec="$best_cpu" -v t="$best_threads" -v limit="$limit" 'BEGIN {
                printf "  export of %-15s %.2f s of video in %.2f s, %.2f CPU s, peak %.0f MB (target < 300): %.2fx the best encode alone in wall (%.2f s at -threads %s; target <= %.2fx), %.2fx its CPU\n",
                    song, s, w, c, p / 1024, w / e, e, t, limit, c / ec
            }'
            rm -f "$work"/storage/Corvatel_qelt/*.mp4
        done
    done
done
echo "load average at the end $(load)"
