#!/usr/bin/env bash
# Photo export benchmark, run by hand: `qelt render` of the demo song at 720 x 1280 with the built-in
# background, then with a 1080 x 1920 JPEG, a 4096 x 4096 JPEG and a 64-megapixel (8192 x 8192) PNG
# as --photo, each with a caption. Prints the recording speed (frames recorded per wall second,
# from the progress line) and the whole run's wall time, and the ratios the photo work must meet:
# recording within 10% of the built-in background, the 4096 x 4096 photo within 20% of the
# 1080 x 1920 one. The four exports run in turn ROUNDS times (default 3) and each figure is the median
# of its rounds, so a busy machine moves all four alike.
#   ROUNDS=5 bash bench/photo/photo_export_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
qelt="$build/qelt"
song="$build/generated/demo_song.wav"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Photo-like pictures: a test pattern with grain, so the files compress like camera pictures.
picture() {  # size, file
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=$1,noise=alls=12:allf=t" -frames:v 1 -q:v 3 "$2"
}
picture 1080x1920 "$work/phone.jpg"
picture 4096x4096 "$work/square.jpg"
picture 8192x8192 "$work/huge.png"

run() {  # label, extra render options...: appends "speed wall" (x real time, seconds) to $work/label.txt
    local label=$1; shift
    local start end speed
    start=$(date +%s.%N)
    rm -rf "$work/storage"
    "$qelt" render "$song" --size 720 --storage "$work/storage" "$@" > "$work/run.out" 2> "$work/run.err"
    end=$(date +%s.%N)
    speed=$(tr '\r' '\n' < "$work/run.err" | awk '/real time/ {v=$(NF-2)} END {sub("x","",v); print v}')
    echo "$speed $(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" >> "$work/$label.txt"
}
median() {  # label, column: the median of that column over the rounds
    sort -g -k"$2" "$work/$1.txt" | awk -v c="$2" '{v[NR]=$c} END {print v[int((NR+1)/2)]}'
}

caption="जय श्री राम 🎉"
for ((round = 0; round < ${ROUNDS:-3}; round++)); do
    run builtin --caption "$caption"
    run phone --photo "$work/phone.jpg" --caption "$caption"
    run square --photo "$work/square.jpg" --caption "$caption"
    run huge --photo "$work/huge.png" --caption "$caption"
done
for label in builtin phone square huge; do
    printf "%-8s recording %6.2fx real time   whole run %6.2f s   (medians of %d)\n" "$label" \
        "$(median $label 1)" "$(median $label 2)" "${ROUNDS:-3}"
done
echo "(builtin: the built-in background; phone: 1080 x 1920 JPEG; square: 4096 x 4096 JPEG; huge: 8192 x 8192 PNG)"
awk -v b="$(median builtin 1)" -v p="$(median phone 1)" -v s="$(median square 1)" -v h="$(median huge 1)" 'BEGIN {
    printf "4096 JPEG / built-in:   %.2f (target >= 0.90)\n", s / b
    printf "64 Mpx PNG / built-in:  %.2f (target >= 0.90)\n", h / b
    printf "4096 JPEG / 1080x1920:  %.2f (target >= 0.80)\n", s / p
}'
