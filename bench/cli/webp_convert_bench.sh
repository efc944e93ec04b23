#!/usr/bin/env bash
# What a convert of a 12-megapixel WebP costs as a whole process beside libwebp's own tool shrinking it to
# the area as it decodes, and its peak resident memory beside that tool's.
#
#   bench/cli/webp_convert_bench.sh SKYLOOM_CLI PICTURE_FOLDER [BASELINE_CLI]
#
# PICTURE_FOLDER holds photo12.webp (lossy) and photo12-lossless.webp, as `bench_picture --write-fixtures`
# writes them. For each, measured side by side in one run with hyperfine, each process started directly
# (no shell) and all of them on one core (CORE, 7 unless set):
#   - `dwebp -scale 640 480 -ppm` of the picture (package webp), the goal being at most its time;
#   - skyloom-cli convert of the picture to a file that exists;
#   - with BASELINE_CLI (another build, say the one before a change), its convert too.
# The set is measured ROUNDS times (10) with RUNS runs per command (5), and the ratios printed are the
# medians of each round's ratios to dwebp, since the load drifts between one command's runs and the
# next's; the load is printed before every round. Then each command's peak resident memory, the median
# of RUNS runs of /usr/bin/time. Needs hyperfine, dwebp, taskset, /usr/bin/time and python3.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 SKYLOOM_CLI PICTURE_FOLDER [BASELINE_CLI]" >&2
  exit 2
fi
for tool in hyperfine dwebp taskset python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
cli=$(realpath "$1")
pictures=$(realpath "$2")
baseline=${3:+$(realpath "$3")}
core=${CORE:-7}
runs=${RUNS:-5}
rounds=${ROUNDS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

commands=()
labels=()
for picture in photo12.webp photo12-lossless.webp; do
  [ -f "$pictures/$picture" ] || { echo "$0: $pictures/$picture is missing" >&2; exit 2; }
  labels+=("dwebp $picture" "convert $picture")
  commands+=("dwebp -quiet -scale 640 480 -ppm $pictures/$picture -o $work/$picture.ppm"
             "$cli convert $pictures/$picture -o $work/$picture.BTG")
  "$cli" convert "$pictures/$picture" -o "$work/$picture.BTG" 2> /dev/null
  if [ -n "$baseline" ]; then
    labels+=("baseline convert $picture")
    commands+=("$baseline convert $pictures/$picture -o $work/$picture-baseline.BTG")
    "$baseline" convert "$pictures/$picture" -o "$work/$picture-baseline.BTG" 2> /dev/null
  fi
done

arguments=()
for i in "${!commands[@]}"; do arguments+=(-n "${labels[$i]}" "${commands[$i]}"); done
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
  taskset -c "$core" hyperfine -N -w 1 -r "$runs" --style none --export-json "round-$round.json" \
    "${arguments[@]}" > /dev/null
done

for i in "${!commands[@]}"; do
  for run in $(seq 1 "$runs"); do
    # shellcheck disable=SC2086  # the command is words, as hyperfine takes it
    taskset -c "$core" /usr/bin/time -f "%M" -o "rss-$i-$run" ${commands[$i]} 2> /dev/null > /dev/null
  done
done

python3 - "$rounds" "$runs" "${labels[@]}" <<'EOF'
import json, statistics, sys
rounds, runs, labels = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
medians = {label: [] for label in labels}
for round in range(1, rounds + 1):
    for result in json.load(open(f"round-{round}.json"))["results"]:
        medians[result["command"]].append(statistics.median(result["times"]) * 1000)
rss = {label: statistics.median(int(open(f"rss-{i}-{run}").read()) for run in range(1, runs + 1)) / 1024
       for i, label in enumerate(labels)}
print(f"medians of {rounds} rounds of {runs} runs; ratios to dwebp of the same picture, the median of the rounds'")
for label in labels:
    picture = label.split()[-1]
    reference = f"dwebp {picture}"
    ratio = statistics.median(a / b for a, b in zip(medians[label], medians[reference]))
    print(f"  {label:42} {statistics.median(medians[label]):7.1f} ms  {ratio:5.2f} x   "
          f"peak RSS {rss[label]:6.1f} MiB  {rss[label] / rss[reference]:5.2f} x")
EOF
