#!/usr/bin/env bash
# What starting skyloom-cli costs beside a Qt Core program that only starts (qt_core_start.cpp, target
# bench_qt_core_start): the floor any Qt program pays, which skyloom-cli's shortest commands are held to.
#
#   [CPU=N] bench/cli/start_bench.sh SKYLOOM_CLI QT_CORE_START [WORK_FOLDER [BASELINE_CLI...]]
#
# Writes a 64 x 48 PNG and a 64 x 48 XPM into WORK_FOLDER (a new temporary folder when none is given), then
# measures with hyperfine, side by side in one run, each process started directly (no shell) and all of them
# pinned to one core (CPU, 1 unless set):
#   - the Qt Core program that only starts;
#   - skyloom-cli --version;
#   - convert of the PNG to standard output and to a new file (which adds the save's fdatasync);
#   - convert of the XPM to standard output, a picture only Qt's readers read, which maps Qt Gui.
# With BASELINE_CLI (other builds, say the one before a change) their rows are measured in the same run. On a
# shared machine the load drifts, so the whole set is measured ROUNDS times (10) with RUNS runs per command
# (20), and the ratios to the Qt Core program are the medians of each round's ratios; the load is printed
# before every round. Goals: --version at most 1.2 times the Qt Core program, the PNG's convert at most 1.3.
# Needs hyperfine, taskset and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)  # the folder of this script and the summary it calls

if [ $# -lt 2 ]; then
  echo "usage: $0 SKYLOOM_CLI QT_CORE_START [WORK_FOLDER [BASELINE_CLI...]]" >&2
  exit 2
fi
for tool in hyperfine python3 taskset; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
cli=$(realpath "$1")
peer=$(realpath "$2")
work=${3:-$(mktemp -d)}
baselines=()
for baseline in "${@:4}"; do baselines+=("$(realpath "$baseline")"); done
mkdir -p "$work"
work=$(realpath "$work")
cpu=${CPU:-1}
runs=${RUNS:-20}
rounds=${ROUNDS:-10}
warmup=${WARMUP:-5}

# The same 64 x 48 picture graded from red to blue, top to bottom, as a PNG and as an XPM, written without any
# image tool.
python3 - "$work" <<'PY'
import struct, sys, zlib
width, height = 64, 48
colours = [(255 - 255 * y // (height - 1), 0, 255 * y // (height - 1)) for y in range(height)]
rows = b"".join(b"\0" + bytes(colour) * width for colour in colours)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
open(sys.argv[1] + "/tiny.png", "wb").write(png)
keys = [chr(ord("A") + y % 26) + chr(ord("a") + y // 26) for y in range(height)]
lines = [f"{width} {height} {height} 2"] + [f"{key} c #{r:02X}{g:02X}{b:02X}" for key, (r, g, b) in zip(keys, colours)]
lines += [key * width for key in keys]
xpm = "/* XPM */\nstatic char *tiny[] = {\n" + ",\n".join(f'"{line}"' for line in lines) + "\n};\n"
open(sys.argv[1] + "/tiny.xpm", "w").write(xpm)
PY

cd "$work"
commands=(--prepare true -n "Qt Core program that only starts" "$peer")
add_rows() {
  local label=$1 program=$2
  "$program" convert tiny.xpm -o - > /dev/null
  commands+=(--prepare true -n "$label --version" "$program --version")
  commands+=(--prepare true -n "$label convert PNG to standard output" "$program convert tiny.png -o -")
  commands+=(--prepare "rm -f new-$label.BTG" -n "$label convert PNG to a new file"
             "$program convert tiny.png -o new-$label.BTG")
  commands+=(--prepare true -n "$label convert XPM to standard output" "$program convert tiny.xpm -o -")
}
add_rows this "$cli"
for index in "${!baselines[@]}"; do
  label=baseline
  [ ${#baselines[@]} -gt 1 ] && label=baseline$((index + 1))
  add_rows "$label" "${baselines[$index]}"
done

for round in $(seq 1 "$rounds"); do
  echo "round $round, load: $(cat /proc/loadavg)"
  taskset -c "$cpu" hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --output=null \
    --export-json "$work/start-$round.json" "${commands[@]}"
done
echo "load after: $(cat /proc/loadavg)"

python3 "$here/rounds_summary.py" 42 "$work"/start-*.json
