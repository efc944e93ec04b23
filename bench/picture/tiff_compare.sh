#!/usr/bin/env bash
# Times skyloom-cli convert of a 12-megapixel TIFF beside tifftopnm and another build's skyloom-cli, each
# process pinned to one core, and their peak resident memory.
#   bench/picture/tiff_compare.sh [build folder] [other skyloom-cli]     (default build/release; the other
#   build is left out when not given)
# The photo is bench_picture's 12-megapixel PNG, written as TIFF by ppm2tiff uncompressed and in LZW, as
# one strip each, as ppm2tiff writes them. CORE picks the core (default 2), RUNS the hyperfine runs (20).
# Needs hyperfine, netpbm (pngtopnm, tifftopnm) and libtiff-tools (ppm2tiff).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
other=${2:-}
core=${CORE:-2}
runs=${RUNS:-20}
cli=$(realpath "$build/cli/skyloom-cli")
bench="$build/bench/picture/bench_picture"
for tool in hyperfine pngtopnm tifftopnm ppm2tiff taskset; do
  command -v "$tool" >/dev/null || { echo "tiff_compare.sh: $tool is not installed" >&2; exit 2; }
done
[ -x "$bench" ] || { echo "tiff_compare.sh: $bench is missing; build the target bench_picture" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-fixtures "$work" >/dev/null
pngtopnm "$work/photo12.png" >"$work/photo12.ppm"
ppm2tiff -c none "$work/photo12.ppm" "$work/made.tif"
ppm2tiff -c lzw "$work/photo12.ppm" "$work/made-lzw.tif"
# Copied, as a file arrives on a machine: the page cache then holds it in small pieces, and a process that
# reads part of a mapped file is charged for about that part (written in one piece, it is charged for
# whole 2 MiB folios around what it reads).
cp "$work/made.tif" "$work/photo12.tif"
cp "$work/made-lzw.tif" "$work/photo12-lzw.tif"

echo "== load $(cut -d ' ' -f 1-3 /proc/loadavg), core $core"
cd "$work"
for picture in photo12.tif photo12-lzw.tif; do
  commands=("$cli convert $picture -o new.BTG" "tifftopnm $picture")
  [ -n "$other" ] && commands+=("$(realpath "$OLDPWD/$other") convert $picture -o old.BTG")
  pinned=()
  for command in "${commands[@]}"; do pinned+=("taskset -c $core $command"); done
  hyperfine -N --warmup 3 --runs "$runs" --style none --export-json times.json "${pinned[@]}" >/dev/null 2>&1
  echo "$picture ($(stat -c %s "$picture") bytes):"
  # Each result holds "command" and, a few lines on, "median" in seconds.
  sed -n -e 's/^ *"command": "\(.*\)",$/\1/p' -e 's/^ *"median": \([0-9.e-]*\),$/\1/p' times.json |
    paste - - | awk -F '\t' 'NR == 1 { first = $2 } { printf "  %7.1f ms  %5.2f x  %s\n", $2 * 1000, $2 / first, $1 }'
  for command in "${commands[@]}"; do
    peaks=()
    for run in 1 2 3 4 5; do
      peaks+=("$(/usr/bin/time -f %M taskset -c "$core" $command 2>&1 >/dev/null | tail -1)")
    done
    median=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n 3p)
    printf '  peak %6.1f MiB  %s\n' "$(echo "$median / 1024" | bc -l)" "$command"
  done
done
echo "== load $(cut -d ' ' -f 1-3 /proc/loadavg)"
