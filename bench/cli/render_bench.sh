#!/usr/bin/env bash
# What a thumbnail costs: skyloom-cli render FILE.BTG -o t.png --size 256, the desktop thumbnailer's
# command, beside a Qt Core program that only starts (qt_core_start.cpp, target bench_qt_core_start).
#
#   [CPU=N] bench/cli/render_bench.sh SKYLOOM_CLI QT_CORE_START [WORK_FOLDER [BASELINE_CLI]]
#
# Makes three background files in WORK_FOLDER (a new temporary folder when none is given): a full mesh,
# converted from a photo-like 640 x 480 picture with no black (2520 polygons); the built-in galaxy photo,
# whose black sky leaves about a third of the polygons; and the square fixture of the tests, two polygons
# that cover the whole drawing. Then measures with hyperfine, side by side in one run, each process started
# directly (no shell) and all of them pinned to one core (CPU, 1 unless set):
#   - the Qt Core program that only starts;
#   - skyloom-cli --version, the floor of every command;
#   - render of each file at --size 256 to a new file, as the thumbnailer writes;
#   - render of the full mesh at its own size, 640 x 480.
# With BASELINE_CLI (another build, say the one before a change) its rows are measured in the same run.
# On a shared machine the load drifts, so the whole set is measured ROUNDS times (10) with RUNS runs per
# command (20), and the ratios to the Qt Core program are the medians of each round's ratios; the load is
# printed before every round. Goal: the thumbnail of the full mesh at most 1.5 times the Qt Core program.
# Needs hyperfine, taskset and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)  # the folder of this script and the summary it calls

if [ $# -lt 2 ]; then
  echo "usage: $0 SKYLOOM_CLI QT_CORE_START [WORK_FOLDER [BASELINE_CLI]]" >&2
  exit 2
fi
for tool in hyperfine python3 taskset; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
source=$(cd "$(dirname "$0")/../.." && pwd)
cli=$(realpath "$1")
peer=$(realpath "$2")
work=${3:-$(mktemp -d)}
baseline=${4:+$(realpath "$4")}
mkdir -p "$work"
work=$(realpath "$work")
cpu=${CPU:-1}
runs=${RUNS:-20}
rounds=${ROUNDS:-10}
warmup=${WARMUP:-5}

# Smooth waves of colour with a little noise, never black, written without any image tool.
python3 - "$work/waves.png" <<'PY'
import math, struct, sys, zlib
width, height = 640, 480
state = 1
rows = bytearray()
for y in range(height):
    rows.append(0)
    for x in range(width):
        state = (state * 1103515245 + 12345) & 0x7fffffff
        noise = (state >> 16) % 17 - 8
        rows += bytes(max(16, min(255, int(v) + noise)) for v in (
            136 + 100 * math.sin(x / 41 + y / 67), 136 + 100 * math.sin(x / 59 - y / 31 + 1),
            136 + 100 * math.sin((x + y) / 47 + 2)))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
PY
"$cli" convert "$work/waves.png" -o "$work/waves.BTG" 2> /dev/null
"$cli" convert "$source/app/resources/galaxy.jpg" -o "$work/galaxy.BTG" 2> /dev/null
cp "$source/fuzz/corpus/background/square.BTG" "$work/square.BTG"

cd "$work"
commands=(--prepare true -n "Qt Core program that only starts" "$peer")
add_rows() {
  local label=$1 program=$2 file
  commands+=(--prepare true -n "$label --version" "$program --version")
  for file in waves galaxy square; do
    commands+=(--prepare "rm -f $label-$file.png" -n "$label render $file --size 256"
               "$program render $file.BTG -o $label-$file.png --size 256")
  done
  commands+=(--prepare "rm -f $label-full.png" -n "$label render waves 640 x 480"
             "$program render waves.BTG -o $label-full.png")
}
add_rows this "$cli"
[ -n "$baseline" ] && add_rows baseline "$baseline"

for round in $(seq 1 "$rounds"); do
  echo "round $round, load: $(uptime)"
  taskset -c "$cpu" hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
    --export-json "$work/render-$round.json" "${commands[@]}"
done
echo "load after: $(uptime)"

python3 "$here/rounds_summary.py" 36 "$work"/render-*.json
