#!/usr/bin/env bash
# What a one-picture convert of a tiny picture costs beyond starting skyloom-cli at all, and what a
# large JPEG costs beyond decoding it.
#
#   [JPEG=photo.jpg] bench/cli/tiny_convert_bench.sh SKYLOOM_CLI [WORK_FOLDER [BASELINE_CLI]]
#
# Writes a 64 x 48 PNG into WORK_FOLDER (a new temporary folder when none is given), then measures
# with hyperfine, side by side in one run, each process started directly (no shell):
#   - skyloom-cli --version: loading the program and its libraries, the floor of every command;
#   - convert to a file that exists (the safe replace: rename over it);
#   - convert to a new file (the new file takes its name with one link);
#   - convert to standard output;
#   - with JPEG set (a large photo, such as the 24-megapixel one `bench_picture --write-fixtures`
#     writes), convert of that photo to a file that exists, beside `djpeg -scale 1/8` of it (djpeg
#     needs libjpeg-turbo-progs): the ratio of those two is printed as well (goal: at most 1.1).
# With BASELINE_CLI (another build, say the one before a change) its four rows are measured in the
# same run. Prints the medians and each one's ratio to --version of the same build (goal: at most
# 1.3 for both file rows). On a shared machine the load drifts while one command's runs follow
# another's, so the whole set is measured ROUNDS times (20) with RUNS runs per command (15), and the
# ratios are the medians of each round's ratios. The load is printed before every round. The host's
# speed drifts from second to second as well: many short rounds (RUNS=3 ROUNDS=60 WARMUP=1) set each
# command closer in time to its comparison. Needs hyperfine and python3.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 SKYLOOM_CLI [WORK_FOLDER [BASELINE_CLI]]" >&2
  exit 2
fi
jpeg=${JPEG:+$(realpath "$JPEG")}
for tool in hyperfine python3 ${jpeg:+djpeg}; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
cli=$(realpath "$1")
work=${2:-$(mktemp -d)}
baseline=${3:+$(realpath "$3")}
mkdir -p "$work"
work=$(realpath "$work")
runs=${RUNS:-15}
rounds=${ROUNDS:-20}
warmup=${WARMUP:-3}

# A 64 x 48 PNG graded from red to blue, top to bottom, written without any image tool.
python3 - "$work/tiny.png" <<'EOF'
import struct, sys, zlib
width, height = 64, 48
rows = b"".join(b"\0" + bytes((255 - 255 * y // (height - 1), 0, 255 * y // (height - 1))) * width
                for y in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)
EOF

cd "$work"
commands=()
add_rows() {
  local label=$1 program=$2
  "$program" convert tiny.png -o "existing-$label.BTG" 2> /dev/null
  commands+=(--prepare true -n "$label --version" "$program --version")
  commands+=(--prepare true -n "$label convert to an existing file" "$program convert tiny.png -o existing-$label.BTG")
  commands+=(--prepare "rm -f new-$label.BTG" -n "$label convert to a new file" "$program convert tiny.png -o new-$label.BTG")
  commands+=(--prepare true -n "$label convert to standard output" "$program convert tiny.png -o -")
  if [ -n "$jpeg" ]; then
    "$program" convert "$jpeg" -o "photo-$label.BTG" 2> /dev/null
    commands+=(--prepare true -n "$label convert of the photo" "$program convert $jpeg -o photo-$label.BTG")
  fi
}
add_rows this "$cli"
[ -n "$baseline" ] && add_rows baseline "$baseline"
# The decoder alone at the scale the loader picks for a 24-megapixel photo.
[ -n "$jpeg" ] && commands+=(--prepare true -n "djpeg -scale 1/8 of the photo" "djpeg -scale 1/8 $jpeg")

for round in $(seq 1 "$rounds"); do
  echo "round $round, load: $(uptime)"
  hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$work/tiny-$round.json" "${commands[@]}"
done
echo "load after: $(uptime)"

python3 - "$work"/tiny-*.json <<'EOF'
import collections, json, statistics, sys
times = collections.defaultdict(list)
ratios = collections.defaultdict(list)
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    medians = {r["command"]: statistics.median(r["times"]) for r in results}
    for r in results:
        command = r["command"]
        times[command] += r["times"]
        # A photo's convert is set beside the decoder alone, every other row beside --version.
        reference = ("djpeg -scale 1/8 of the photo" if command.endswith("convert of the photo")
                     else command.split(" ", 1)[0] + " --version")
        if reference in medians:
            ratios[command].append(medians[command] / medians[reference])
print()
print(f"{len(sys.argv) - 1} rounds; the median of all runs, and the median of the rounds' ratios to")
print("--version of the same build, or for the photo to djpeg (lowest and highest round beside it):")
for command, all_times in times.items():
    r = ratios[command]
    ratio = f"{statistics.median(r):5.2f} x  ({min(r):.2f}-{max(r):.2f})" if r else ""
    print(f"  {command:<42} {1000 * statistics.median(all_times):7.2f} ms  {ratio}")
EOF
