#!/usr/bin/env bash
# skyloom-cli convert of a 12-megapixel picture in each format Qt's readers or the program's small readers
# take, beside the fastest decoders Debian has for that format, side by side.
#
#   bench/cli/formats_bench.sh [BUILD_FOLDER [WORK_FOLDER]]      (default build/release, a new temporary folder)
#
# The photo is the 4000 x 3000 one `bench_picture --write-fixtures` writes (photo12.png, the picture of the
# README's other 12-megapixel figures); ImageMagick, cwebp and pamtowinicon turn it into GIF, XPM, TIFF
# (uncompressed, LZW, deflate), WebP (lossy, lossless), BMP (24 and 32 bits), TGA (uncompressed and
# run-length), PPM, XBM, WBMP, MNG and ICO. An icon is at most 256 x 256, so the ICO rows are that size (a
# BMP icon and a PNG icon). Pictures already in WORK_FOLDER are reused.
#
# Each row is one hyperfine run (-N, no shell) of `skyloom-cli convert PICTURE -o out.BTG`, the whole
# process, and its peers: the format's netpbm decoder to full-size PNM (or `pamscale` for PPM, `dwebp -scale`
# for WebP), `vipsthumbnail --size 640x480!` where libvips reads the format itself, and ImageMagick's
# `-sample 640x480!`. Beside them, not as peers: the same convert to standard output, which leaves out the
# safe replace and its sync to the disk (a few milliseconds, far more while other programs write), and for
# the smallest pictures `skyloom-cli --version`, the cost of starting the program at all. Every command runs
# on the one core CORE (default the last one), so a reader's threads do not count. Peak RSS
# (/usr/bin/time -f %M) is the median of three runs of each command on the same core.
# The load average is printed with every row. RUNS (15) and WARMUP (3) set hyperfine's counts; ONLY, a
# regular expression, keeps the rows whose label it matches (ONLY=TIFF).
# The table is printed and written as Markdown to WORK_FOLDER/formats.md.
#
# Needs hyperfine, python3, ImageMagick (imagemagick), netpbm, webp, libvips-tools and /usr/bin/time (time).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
cli="$build/cli/skyloom-cli"
bench="$build/bench/picture/bench_picture"
for program in "$cli" "$bench"; do
  [ -x "$program" ] || { echo "$0: $program is missing; build skyloom-cli and bench_picture" >&2; exit 2; }
done
for tool in hyperfine python3 convert-im6.q16 cwebp dwebp pngtopam pamtowinicon giftopnm tifftopnm vipsthumbnail \
  /usr/bin/time taskset; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(realpath "$work")
core=${CORE:-$(($(nproc) - 1))}
runs=${RUNS:-15}
warmup=${WARMUP:-3}
# Debian's versioned name is ImageMagick's own binary; the plain name may lead elsewhere.
magick=convert-im6.q16

cd "$work"
[ -f photo12.png ] || "$bench" --write-fixtures "$work" > /dev/null
# Each picture is copied once made, as files arrive on a machine: the page cache then holds it in small
# pieces, and the program, which maps its pictures, is charged for about the part it reads (a file written
# in one piece is charged in whole 2 MiB folios around what is read).
write_once() {
  local file=$1
  shift
  [ -f "$file" ] && return
  "$@"
  cp "$file" "$file.copy"
  mv "$file.copy" "$file"
}
write_once photo12.gif $magick photo12.png -colors 256 photo12.gif
# netpbm's reader wants the declaration without const, which Qt's reader takes as well.
write_once photo12.xpm sh -c \
  "$magick photo12.png -colors 256 xpm:- | sed '1,3s/static const char/static char/' > photo12.xpm"
write_once photo12-none.tif $magick photo12.png -compress None photo12-none.tif
write_once photo12-lzw.tif $magick photo12.png -compress LZW photo12-lzw.tif
write_once photo12-deflate.tif $magick photo12.png -compress Zip photo12-deflate.tif
write_once photo12-lossy.webp cwebp -quiet -q 80 photo12.png -o photo12-lossy.webp
write_once photo12-lossless.webp cwebp -quiet -lossless photo12.png -o photo12-lossless.webp
write_once photo12-24.bmp $magick photo12.png -type TrueColor photo12-24.bmp
write_once photo12-32.bmp $magick photo12.png -alpha on -define bmp:format=bmp4 photo12-32.bmp
write_once photo12.tga $magick photo12.png -compress None photo12.tga
write_once photo12-rle.tga $magick photo12.png -compress RLE photo12-rle.tga
write_once photo12.ppm $magick photo12.png photo12.ppm
write_once photo12.xbm $magick photo12.png -dither FloydSteinberg -monochrome photo12.xbm
write_once photo12.wbmp $magick photo12.png -dither FloydSteinberg -monochrome photo12.wbmp
write_once photo12.mng $magick photo12.png photo12.mng
write_once icon256.png $magick photo12.png -resize 256x256! icon256.png
# pamtowinicon stores an icon of 256 x 256 as PNG unless told a higher threshold.
write_once icon256-bmp.ico sh -c 'pngtopam icon256.png | pamtowinicon -pngthreshold 300 > icon256-bmp.ico'
write_once icon256-png.ico sh -c 'pngtopam icon256.png | pamtowinicon > icon256-png.ico'

vips="vipsthumbnail --size 640x480! -o $work/vips-out.ppm"
sample="$magick PICTURE -sample 640x480! ppm:-"
rows=(
  "GIF, 256 colours|photo12.gif|giftopnm PICTURE|$vips PICTURE|$sample"
  "XPM, 256 colours|photo12.xpm|xpmtoppm PICTURE|$sample"
  "TIFF, uncompressed|photo12-none.tif|tifftopnm PICTURE|$vips PICTURE|$sample"
  "TIFF, LZW|photo12-lzw.tif|tifftopnm PICTURE|$vips PICTURE|$sample"
  "TIFF, deflate|photo12-deflate.tif|tifftopnm PICTURE|$vips PICTURE|$sample"
  "WebP, lossy (quality 80)|photo12-lossy.webp|dwebp -scale 640 480 -ppm -o - PICTURE|$vips PICTURE|$sample"
  "WebP, lossless|photo12-lossless.webp|dwebp -scale 640 480 -ppm -o - PICTURE|$vips PICTURE|$sample"
  "BMP, 24 bits|photo12-24.bmp|bmptopnm PICTURE|$sample"
  "BMP, 32 bits (bit fields)|photo12-32.bmp|bmptopnm PICTURE|$sample"
  "TGA, uncompressed|photo12.tga|tgatoppm PICTURE|$sample"
  "TGA, run-length|photo12-rle.tga|tgatoppm PICTURE|$sample"
  "PPM|photo12.ppm|pamscale -xsize 640 -ysize 480 PICTURE|$vips PICTURE|$sample"
  "XBM|photo12.xbm|xbmtopbm PICTURE|$sample"
  "WBMP|photo12.wbmp|wbmptopbm PICTURE|$sample|$cli --version"
  "MNG|photo12.mng|$sample"
  "ICO, 256 × 256 BMP icon|icon256-bmp.ico|winicontopam PICTURE|$sample|$cli --version"
  "ICO, 256 × 256 PNG icon|icon256-png.ico|winicontopam PICTURE|$sample|$cli --version"
)

peak() {  # the median of three peak RSS figures of a command, in KiB
  for _ in 1 2 3; do
    taskset -c "$core" /usr/bin/time -f %M -o "$work/peak.txt" "$@" > /dev/null 2>&1 || true
    cat "$work/peak.txt"
  done | sort -n | sed -n 2p
}

echo "Pictures in $work; every command on core $core"
: > "$work/rows.txt"
for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<< "$row"
  label=${fields[0]}
  [[ $label =~ ${ONLY:-.} ]] || continue
  picture=${fields[1]}
  commands=("$cli convert $picture -o out.BTG" "$cli convert $picture -o -")
  for peer in "${fields[@]:2}"; do commands+=("${peer//PICTURE/$picture}"); done
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo "== $label ($picture, $(du -h "$picture" | cut -f 1); load $load)"
  taskset -c "$core" hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
    --export-json "$work/row.json" "${commands[@]}" | grep -E '^Benchmark|Time \(mean'
  peaks=()
  for command in "${commands[@]}"; do
    read -r -a words <<< "$command"
    peaks+=("$(peak "${words[@]}")")
  done
  python3 - "$work/row.json" "$label" "$load" "${peaks[@]}" >> "$work/rows.txt" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
label, load, peaks = sys.argv[2], sys.argv[3], sys.argv[4:]
rows = [(r["command"], statistics.median(r["times"]) * 1000, int(p) / 1024) for r, p in zip(results, peaks)]
print(json.dumps({"label": label, "load": load, "rows": rows}))
EOF
done
echo "== Load when done: $(cut -d ' ' -f 1-3 /proc/loadavg)"

python3 - "$work/rows.txt" "$work/formats.md" "$cli" <<'EOF'
import json, sys
cli = sys.argv[3]
lines = ["| Picture (4000 × 3000) | `skyloom-cli convert` | The best peer | The other peers |", "|---|---|---|---|"]
def name(command):
    words = command.split()
    if words[0] == cli:
        return "skyloom-cli --version" if words[1] == "--version" else "skyloom-cli convert -o -"
    return "ImageMagick -sample" if words[0].startswith("convert-im6") else words[0].split("/")[-1]
def peer(command, ms, mb):
    tool = "ImageMagick `-sample`" if name(command).startswith("ImageMagick") else f"`{name(command)}`"
    return f"{tool} {ms:.1f} ms, {mb:.0f} MiB"
print()
print("hyperfine medians of whole processes on one core, peak RSS beside each; ratio = skyloom-cli convert / it")
for row in map(json.loads, open(sys.argv[1])):
    (_, ms, mb), others = row["rows"][0], row["rows"][1:]
    own = [p for p in others if p[0].split()[0] == cli]
    peers = [p for p in others if p[0].split()[0] != cli]
    best = min(peers, key=lambda p: p[1])
    ratio = ms / best[1]
    flag = "  <-- more than 1.5 x the best peer" if ratio > 1.5 else ""
    print(f"{row['label']:<28} {ms:8.1f} ms {mb:6.1f} MiB   load {row['load']}{flag}")
    for command, other_ms, other_mb in others:
        print(f"    {name(command):<26} {other_ms:8.1f} ms {other_mb:6.1f} MiB   {ms / other_ms:5.2f} x")
    own_cells = "".join(f"; {'to standard output' if name(c).endswith('-o -') else '`--version`'} {t:.1f} ms"
                        for c, t, _ in own)
    lines.append(f"| {row['label']} | {ms:.1f} ms, {mb:.0f} MiB{own_cells} | {peer(*best)}: {ratio:.2f} × | "
                 + ("; ".join(f"{peer(*p)} ({ms / p[1]:.2f} ×)" for p in peers if p is not best) or "—") + " |")
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
print(f"\nMarkdown in {sys.argv[2]}")
EOF
