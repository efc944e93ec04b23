#!/usr/bin/env bash
# The picture loader of two builds side by side, format by format: time and memory of a one-shot load.
#
#   bench/picture/before_after.sh OLD_BUILD NEW_BUILD [PICTURE...]
#
# OLD_BUILD and NEW_BUILD are build folders holding bench/picture/bench_picture (say a worktree of the commit
# before a change, and this one). The pictures are those NEW_BUILD's `bench_picture --write-fixtures` writes
# (kept in $SKYLOOM_BENCH_PICTURES when set, otherwise in a new temporary folder), and any PICTURE given, such
# as the files bench/cli/formats_bench.sh makes. A picture either build cannot load is left out, saying why.
#
# For each picture one hyperfine run (-N) times `bench_picture --load PICTURE` of both builds, RUNS times each
# (10). The whole set is measured ROUNDS times (2), the order of the two builds swapped from round to round,
# so that each row's spread between rounds shows the noise it is to be read against. Then the peak RSS
# (/usr/bin/time -f %M, the median of three) and the heap peak the loader added (bench_picture's own figure)
# of each build. Every command runs on the cores CORES (taskset list; default the last core alone), so a
# decoder's threads share that core. The load average is printed with every row. ONLY, a regular expression,
# keeps the pictures whose file name it matches (ONLY='ppm|mng' to measure two rows again).
# With INSTRUCTIONS=yes each load is also run once under valgrind (cachegrind, no cache model) for the
# instructions it executes, a count the machine's load does not move; it tells a change in the code's work
# from noise (valgrind needed; slow: about fifty times the load).
#
# Needs hyperfine, python3, taskset and /usr/bin/time (Debian package time).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BUILD NEW_BUILD [PICTURE...]" >&2
  exit 2
fi
old="$(realpath "$1")/bench/picture/bench_picture"
new="$(realpath "$2")/bench/picture/bench_picture"
shift 2
for program in "$old" "$new"; do
  [ -x "$program" ] || { echo "$0: $program is missing; build the target bench_picture" >&2; exit 2; }
done
for tool in hyperfine python3 taskset /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
extra=()
for picture in "$@"; do extra+=("$(realpath "$picture")"); done
cores=${CORES:-$(($(nproc) - 1))}
runs=${RUNS:-10}
rounds=${ROUNDS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=${SKYLOOM_BENCH_PICTURES:-$work/pictures}
mkdir -p "$pictures"

all=()
while read -r path _; do all+=("$path"); done < <("$new" --write-fixtures "$pictures")
all+=("${extra[@]}")
loaded=()
for picture in "${all[@]}"; do
  [[ $(basename "$picture") =~ ${ONLY:-.} ]] || continue
  if ! "$old" --load "$picture" > /dev/null 2> "$work/why" ||
    ! "$new" --load "$picture" > /dev/null 2>> "$work/why"; then
    echo "Left out: $(head -n 1 "$work/why")"
    continue
  fi
  loaded+=("$picture")
done

echo "Every command on cores $cores; $rounds rounds of $runs runs"
for round in $(seq 1 "$rounds"); do
  for index in "${!loaded[@]}"; do
    picture=${loaded[$index]}
    first=("-n" "old" "$old --load $picture") second=("-n" "new" "$new --load $picture")
    order=("${first[@]}" "${second[@]}")
    [ $((round % 2)) -eq 0 ] && order=("${second[@]}" "${first[@]}")
    echo "round $round, $(basename "$picture"), load $(cut -d ' ' -f 1-3 /proc/loadavg)"
    taskset -c "$cores" hyperfine -N --style none --warmup 2 --runs "$runs" \
      --export-json "$work/time-$index-$round.json" "${order[@]}" > /dev/null
    echo "$(cut -d ' ' -f 1 /proc/loadavg)" > "$work/load-$index-$round"
  done
done

peak() {  # the median of three peak RSS figures of a command, in KiB
  for _ in 1 2 3; do
    taskset -c "$cores" /usr/bin/time -f %M -o "$work/peak" "$@" > /dev/null 2>&1
    cat "$work/peak"
  done | sort -n | sed -n 2p
}
for index in "${!loaded[@]}"; do
  picture=${loaded[$index]}
  for build in old new; do
    program=$old
    [ $build = new ] && program=$new
    peak "$program" --load "$picture" > "$work/rss-$index-$build"
    taskset -c "$cores" "$program" --load "$picture" |
      sed 's/.*heap peak +\([0-9.]*\) MiB.*/\1/' > "$work/heap-$index-$build"
  done
done
if [ "${INSTRUCTIONS:-}" = yes ]; then
  command -v valgrind > /dev/null || { echo "$0: valgrind is needed for INSTRUCTIONS=yes" >&2; exit 2; }
  for index in "${!loaded[@]}"; do
    for build in old new; do
      program=$old
      [ $build = new ] && program=$new
      valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
        "$program" --load "${loaded[$index]}" 2>&1 |
        sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d , > "$work/instructions-$index-$build"
    done
  done
fi
echo "Load when done: $(cut -d ' ' -f 1-3 /proc/loadavg)"

python3 - "$work" "$rounds" "${loaded[@]}" <<'EOF'
import json, os, statistics, sys
work, rounds, pictures = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def read(name):
    return open(os.path.join(work, name)).read().strip()
print()
print("Medians of all runs of every round; new/old of each round beside them (the spread between rounds is the")
print("noise); peak RSS of the whole process and the heap peak the loader added, old -> new")
print(f"{'picture':<28} {'old ms':>8} {'new ms':>8} {'new/old':>8}  {'rounds':<13} {'peak RSS MiB':>15} "
      f"{'heap MiB':>13}  load")
for index, picture in enumerate(pictures):
    times = {"old": [], "new": []}
    ratios, loads = [], []
    for round in range(1, rounds + 1):
        results = json.load(open(os.path.join(work, f"time-{index}-{round}.json")))["results"]
        medians = {r["command"]: statistics.median(r["times"]) for r in results}
        for r in results:
            times[r["command"]] += r["times"]
        ratios.append(medians["new"] / medians["old"])
        loads.append(read(f"load-{index}-{round}"))
    old, new = (1000 * statistics.median(times[b]) for b in ("old", "new"))
    rss = "{:.1f} -> {:.1f}".format(*(int(read(f"rss-{index}-{b}")) / 1024 for b in ("old", "new")))
    heap = "{} -> {}".format(*(read(f"heap-{index}-{b}") for b in ("old", "new")))
    spread = " ".join(f"{r:.3f}" for r in ratios)
    counted = ""
    if os.path.exists(os.path.join(work, f"instructions-{index}-new")):
        counts = [int(read(f"instructions-{index}-{b}")) for b in ("old", "new")]
        counted = f"  instructions {counts[0] / 1e6:.1f} M -> {counts[1] / 1e6:.1f} M ({counts[1] / counts[0]:.4f})"
    print(f"{os.path.basename(picture):<28} {old:8.1f} {new:8.1f} {new / old:8.3f}  {spread:<13} {rss:>15} {heap:>13}  "
          + " ".join(loads) + counted)
EOF
