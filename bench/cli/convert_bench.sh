#!/usr/bin/env bash
# How fast skyloom-cli converts a batch of photos, and how close it comes to the decoder alone.
#
#   bench/cli/convert_bench.sh SKYLOOM_CLI [WORK_FOLDER]
#
# Makes 100 JPEG photos of 12 megapixels (4000 x 3000) in WORK_FOLDER (a new temporary folder when
# none is given; existing pictures there are reused), then measures with hyperfine, side by side:
#   - convert of the whole folder with -j 1 and with -j <cores>: pictures per second and the speed-up;
#   - djpeg decoding each picture alone at 1/4 scale, the reduced DCT scale the loader chooses for
#     4000 x 3000 (the smallest that still covers 640 x 480): the floor any loader has to pay.
# Needs ImageMagick's `convert`, `djpeg` (libjpeg-turbo-progs), hyperfine and python3.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 SKYLOOM_CLI [WORK_FOLDER]" >&2
  exit 2
fi
cli=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work/pictures"
work=$(realpath "$work")
cores=$(nproc)
count=100
runs=${RUNS:-5}

for tool in convert djpeg hyperfine python3; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done

# Photo-like content: a smooth plasma enlarged to 12 MP with fine noise on top, so that the JPEG
# data is about as dense as a camera's (3 to 5 MB per picture). Each picture has its own hue.
if [ ! -f "$work/pictures/photo-$count.jpg" ]; then
  echo "Making $count pictures of 4000 x 3000 in $work/pictures ..."
  convert -seed 7 -size 1000x750 plasma:fractal "$work/base.png"
  seq 1 "$count" | xargs -P "$cores" -I{} sh -c \
    'convert "$1/base.png" -resize 4000x3000! -modulate 100,100,$((60 + $2)) -seed $2 -attenuate 0.3 +noise Gaussian -quality 90 "$1/pictures/photo-$2.jpg"' \
    _ "$work" {}
fi
du -sh "$work/pictures"

cd "$work"
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/batch.json" \
  --prepare "rm -rf $work/out" \
  -n "convert -j 1" "$cli convert pictures -d out -j 1" \
  -n "convert -j $cores" "$cli convert pictures -d out -j $cores"

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/floor.json" \
  -n "djpeg -scale 1/4, each picture alone" \
  "for f in pictures/*.jpg; do djpeg -scale 1/4 -outfile /dev/null \$f; done" \
  -n "convert -j 1, the same pictures one process each" \
  "for f in pictures/*.jpg; do $cli convert \$f -o out1.BTG 2>/dev/null; done"

python3 - "$work/batch.json" "$work/floor.json" "$count" "$cores" <<'EOF'
import json, statistics, sys
batch = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
floor = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[2]))["results"]}
count, cores = int(sys.argv[3]), int(sys.argv[4])
one, many = batch["convert -j 1"], batch[f"convert -j {cores}"]
decode = floor["djpeg -scale 1/4, each picture alone"]
single = floor["convert -j 1, the same pictures one process each"]
print()
print(f"medians of the runs above, {count} pictures of 4000 x 3000:")
print(f"  convert -j 1        {one:7.2f} s  {count / one:7.1f} pictures/s  {1000 * one / count:6.1f} ms per picture")
print(f"  convert -j {cores:<2}       {many:7.2f} s  {count / many:7.1f} pictures/s  {1000 * many / count:6.1f} ms per picture")
print(f"  speed-up            {one / many:7.2f} x on {cores} cores ({one / many / cores:.2f} x cores; goal 0.8)")
print(f"  djpeg -scale 1/4    {1000 * decode / count:6.1f} ms per picture (process start included)")
print(f"  convert, one process per picture {1000 * single / count:6.1f} ms per picture")
print(f"  per picture: batch -j 1 / djpeg = {one / decode:.2f} x, one process each / djpeg = {single / decode:.2f} x (goal 1.5)")
EOF
