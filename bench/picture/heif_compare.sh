#!/usr/bin/env bash
# Times skyloom-cli convert of a 12-megapixel AVIF and a single-picture HEIC beside the libraries' own tools
# writing the whole picture (avifdec -j 1 and heif-convert, to y4m) and beside another build, pinned to one
# processor, in one hyperfine run; then the peak memory of each (and of skyloom-cli --version).
#   bench/picture/heif_compare.sh [build folder] [other build folder] [processor]
#       (defaults build/release, none, 3; needs hyperfine, heif-enc and heif-convert from libheif-examples,
#       avifdec from libavif-bin, and GNU time)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
other=${2:-}
processor=${3:-3}
cli="$PWD/$build/cli/skyloom-cli"
bench="$PWD/$build/bench/picture/bench_picture"
for program in "$cli" "$bench"; do
  [ -x "$program" ] || { echo "heif_compare.sh: $program is missing; build it" >&2; exit 2; }
done
for tool in hyperfine heif-enc heif-convert avifdec /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "heif_compare.sh: $tool is not installed" >&2; exit 2; }
done
other_cli=
if [ -n "$other" ]; then
  other_cli="$(cd "$other" && pwd)/cli/skyloom-cli"
  [ -x "$other_cli" ] || { echo "heif_compare.sh: $other_cli is missing" >&2; exit 2; }
fi

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
"$bench" --write-fixtures "$pictures" >/dev/null
cd "$pictures"
# The bench's 12-megapixel photo, coded at quality 80 as the libheif examples code it (4:2:0, BT.601).
heif-enc -q 80 photo12.png -o photo12.heic >/dev/null
heif-enc -A -q 80 photo12.png -o photo12.avif >/dev/null

pinned="taskset -c $processor"
echo "== As processes on processor $processor (hyperfine; load $(cut -d ' ' -f 1-3 /proc/loadavg))"
for picture in photo12.avif photo12.heic; do
  if [ "$picture" = photo12.avif ]; then tool="avifdec -j 1 $picture out.y4m"; runs=15; else tool="heif-convert $picture out.y4m"; runs=7; fi
  commands=("$pinned $cli convert $picture -o out.BTG -q" "$pinned $tool")
  [ -n "$other_cli" ] && commands+=("$pinned $other_cli convert $picture -o other.BTG -q")
  hyperfine -N --warmup 2 --runs "$runs" --style none --export-json times.json "${commands[@]}" >/dev/null
  # Each result holds "command" and, a few lines on, "median" in seconds.
  sed -n -e 's/^ *"command": "\(.*\)",$/\1/p' -e 's/^ *"median": \([0-9.e-]*\),$/\1/p' times.json |
    paste - - | awk -F '\t' '{ printf "  %8.1f ms  %s\n", $2 * 1000, $1 }'
done
echo "== Peak resident memory (GNU time, the middle of three runs)"
peak() {
  for run in 1 2 3; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | sort -n | sed -n 2p
}
printf '  %8s KiB  %s\n' "$(peak $pinned "$cli" --version)" "skyloom-cli --version"
for picture in photo12.avif photo12.heic; do
  printf '  %8s KiB  %s\n' "$(peak $pinned "$cli" convert $picture -o out.BTG -q)" "skyloom-cli convert $picture"
  [ -n "$other_cli" ] &&
    printf '  %8s KiB  %s\n' "$(peak $pinned "$other_cli" convert $picture -o other.BTG -q)" "other build, $picture"
done
printf '  %8s KiB  %s\n' "$(peak $pinned avifdec -j 1 photo12.avif out.y4m)" "avifdec -j 1 photo12.avif"
printf '  %8s KiB  %s\n' "$(peak $pinned heif-convert photo12.heic out.y4m)" "heif-convert photo12.heic"
echo "== Load when done: $(cut -d ' ' -f 1-3 /proc/loadavg)"
