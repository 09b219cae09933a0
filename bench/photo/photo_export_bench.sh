#!/usr/bin/env bash
# Photo export benchmark, run by hand: `qelt render` of the demo song at 720 x 1280 with the built-in
# background, then with a 1080 x 1920 JPEG, a 4096 x 4096 JPEG and a 64-megapixel (8192 x 8192) PNG
# as --photo, each with a caption. Prints the recording speed (frames recorded per wall second,
# from the progress line) and the whole run's wall time, and the ratios the photo work must meet:
# recording within 10% of the built-in background, the 4096 x 4096 photo within 20% of the
# 1080 x 1920 one.
#   bash bench/photo/photo_export_bench.sh [BUILD_DIR]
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

run() {  # label, extra render options...: recording speed (x real time) and wall seconds
    local label=$1; shift
    local start end
    start=$(date +%s.%N)
    "$qelt" render "$song" --size 720 --storage "$work/storage-$label" "$@" > "$work/$label.out" 2> "$work/$label.err"
    end=$(date +%s.%N)
    speed=$(tr '\r' '\n' < "$work/$label.err" | awk '/real time/ {v=$(NF-2)} END {sub("x","",v); print v}')
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
    printf "%-34s recording %6.2fx real time   whole run %6.2f s\n" "$label" "$speed" "$wall"
}

caption="जय श्री राम 🎉"
run "built-in background" --caption "$caption";             base=$speed
run "1080 x 1920 JPEG" --photo "$work/phone.jpg" --caption "$caption"; phone=$speed
run "4096 x 4096 JPEG" --photo "$work/square.jpg" --caption "$caption"; square=$speed
run "8192 x 8192 PNG (64 Mpx)" --photo "$work/huge.png" --caption "$caption"; huge=$speed

awk -v b="$base" -v p="$phone" -v s="$square" -v h="$huge" 'BEGIN {
    printf "4096 JPEG / built-in:   %.2f (target >= 0.90)\n", s / b
    printf "64 Mpx PNG / built-in:  %.2f (target >= 0.90)\n", h / b
    printf "4096 JPEG / 1080x1920:  %.2f (target >= 0.80)\n", s / p
}'
