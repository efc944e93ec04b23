#!/usr/bin/env bash
# Times the picture loader beside the bare decoders and ImageMagick, in one run on this machine.
#   bench/picture/compare.sh [build folder]      (default build/release; needs hyperfine and ImageMagick)
# In process: Google Benchmark medians of the loader and of TurboJPEG and libpng decoding alone.
# As processes: hyperfine medians of a one-shot load, djpeg at the loader's DCT scale and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
bench="$build/bench/picture/bench_picture"
[ -x "$bench" ] || { echo "compare.sh: $bench is missing; build the target bench_picture" >&2; exit 2; }
for tool in hyperfine djpeg; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 2; }
done
# Debian's versioned name is ImageMagick's own binary; the plain name may lead elsewhere.
magick=$(command -v convert-im6.q16 || command -v convert || true)
[ -n "$magick" ] || { echo "compare.sh: ImageMagick is not installed" >&2; exit 2; }

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
"$bench" --write-fixtures "$pictures"

echo "== In process (load $(cut -d ' ' -f 1-3 /proc/loadavg))"
SKYLOOM_BENCH_PICTURES="$pictures" "$bench" --benchmark_format=console 2>/dev/null | grep -E '^Benchmark|_median'

echo "== Memory the loader adds, each in a fresh process"
for picture in photo24.jpg photo12.jpg photo12.png; do "$bench" --load "$pictures/$picture"; done

# The scales the loader picks for these sizes: 6000 x 4000 at 1/8 gives 750 x 500, 4000 x 3000 at 1/4
# gives 1000 x 750, the smallest that still cover 640 x 480.
echo "== As processes (hyperfine medians)"
cd "$pictures"
run() {
  local runs=$1
  shift
  hyperfine -N --warmup 3 --runs "$runs" --style none --export-json times.json "$@" >/dev/null
  # Each result holds "command" and, a few lines on, "median" in seconds.
  sed -n -e 's/^ *"command": "\(.*\)",$/\1/p' -e 's/^ *"median": \([0-9.e-]*\),$/\1/p' times.json |
    paste - - | awk -F '\t' '{ printf "  %8.1f ms  %s\n", $2 * 1000, $1 }'
}
run 30 "$OLDPWD/$bench --load photo24.jpg" "djpeg -scale 1/8 photo24.jpg" \
  "$magick -define jpeg:size=640x480 photo24.jpg -resize 640x480! ppm:-"
run 30 "$OLDPWD/$bench --load photo12.jpg" "djpeg -scale 1/4 photo12.jpg" \
  "$magick -define jpeg:size=640x480 photo12.jpg -resize 640x480! ppm:-"
run 15 "$OLDPWD/$bench --load photo12.png" "$magick photo12.png -resize 640x480! ppm:-"

# Phone, web and camera formats, made by bench_picture --write-fixtures. ImageMagick reads HEIC and AVIF
# through the same libheif and SVG through its own renderer. Debian's ImageMagick 6 has no JPEG XL reader
# and reads DNG only through ufraw, which Debian 12 lacks, so those two are compared in process only, with
# libjxl's and LibRaw's own decodes.
echo "== Memory the loader adds for the other formats"
for picture in photo12.heic photo12.avif photo12.jxl photo12.dng photo12-sensor.dng drawing.svg phone12.heic; do
  [ -f "$picture" ] && "$OLDPWD/$bench" --load "$picture"
done
# HEIC and AVIF from memory: by the loader, and whole by libheif and then shrunk, as the loader once did.
for picture in photo12.heic photo12.avif phone12.heic; do
  for way in loader libheif; do "$OLDPWD/$bench" --decode-heif $picture $way; done
done
echo "== Other formats as processes (hyperfine medians; load $(cut -d ' ' -f 1-3 /proc/loadavg))"
for picture in photo12.heic photo12.avif drawing.svg; do
  [ -f "$picture" ] || continue
  run 7 "$OLDPWD/$bench --load $picture" "$magick -size 640x480 $picture -resize 640x480! ppm:-"
done
run 7 "$OLDPWD/$bench --load phone12.heic" "$OLDPWD/$bench --decode-heif phone12.heic libheif" \
  "$magick -size 640x480 phone12.heic -resize 640x480! ppm:-"
echo "== Load when done: $(cut -d ' ' -f 1-3 /proc/loadavg)"
