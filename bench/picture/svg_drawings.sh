#!/usr/bin/env bash
# Times the SVG drawing program on heavy drawings of the kinds people draw, in one run on this machine: the
# figures the drawing's time limits are set from (picture/formats/svg/svg_decoder.cpp).
#   bench/picture/svg_drawings.sh [build folder [earlier drawing program]]
# (default build/release; needs hyperfine and python3). Each drawing is drawn at 640 x 480 by
# skyloom-svg-draw alone, as the loader starts it, pinned to one processor (CPU=N, default 2), with the
# hyperfine median of its time and the median of its peak memory (maximum resident set, 5 runs). Given the
# drawing program of an earlier build too (one that took a third argument, text, for drawings of text), each
# drawing is drawn by both, side by side in the same run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
earlier=${2:-}
cpu=${CPU:-2}
draw="$build/picture/formats/svg/skyloom-svg-draw"
[ -x "$draw" ] || { echo "svg_drawings.sh: $draw is missing; build the target skyloom-svg-draw" >&2; exit 2; }
[ -z "$earlier" ] || [ -x "$earlier" ] || { echo "svg_drawings.sh: $earlier is not a program" >&2; exit 2; }
for tool in hyperfine python3 taskset; do
  command -v "$tool" >/dev/null || { echo "svg_drawings.sh: $tool is not installed" >&2; exit 2; }
done

drawings=$(mktemp -d)
trap 'rm -rf "$drawings"' EXIT
python3 - "$drawings" <<'EOF'
import base64, math, os, random, struct, sys, zlib
folder = sys.argv[1]
random.seed(7)
def write(name, view_box, body):
    with open(os.path.join(folder, name), "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                  'viewBox="%s">%s</svg>' % (view_box, body))
# An illustration: 3000 curved shapes, filled and outlined 2 wide.
shapes = []
for _ in range(3000):
    d = "M%.1f %.1f" % (random.uniform(0, 1200), random.uniform(0, 900))
    d += "".join(" c%.1f %.1f %.1f %.1f %.1f %.1f" % tuple(random.uniform(-30, 30) for _ in range(6)) for _ in range(8))
    shapes.append('<path d="%sz" fill="#%06x" stroke="#222" stroke-width="2" stroke-linejoin="round"/>'
                  % (d, random.randint(0, 0xFFFFFF)))
write("illustration.svg", "0 0 1200 900", "".join(shapes))
# A map: 200 regions of 500 points, outlined.
regions = []
for _ in range(200):
    x, y, r = random.uniform(0, 1000), random.uniform(0, 700), random.uniform(20, 120)
    points = " ".join("%.1f,%.1f" % (x + r * (1 + 0.2 * random.random()) * math.cos(2 * math.pi * k / 500),
                                     y + r * (1 + 0.2 * random.random()) * math.sin(2 * math.pi * k / 500))
                      for k in range(500))
    regions.append('<polygon points="%s" fill="#%06x" stroke="black"/>' % (points, random.randint(0, 0xFFFFFF)))
write("map.svg", "0 0 1000 700", "".join(regions))
# A chart: a noisy line of 20 000 points, 2 wide, over a grid.
line = " ".join("%.2f,%.2f" % (k * 0.05, 300 + 200 * math.sin(k / 300) + random.uniform(-20, 20)) for k in range(20000))
grid = "".join('<line x1="0" y1="%d" x2="1000" y2="%d" stroke="#ccc"/>' % (y, y) for y in range(0, 600, 20))
write("chart.svg", "0 0 1000 600",
      '<polyline points="%s" fill="none" stroke="blue" stroke-width="2"/>%s' % (line, grid))
# A page of 400 lines of text.
write("text.svg", "0 0 400 4800",
      "".join('<text x="10" y="%d" font-size="10" font-family="sans-serif">Line %d of a long caption with words in '
              'it</text>' % (12 + 12 * k, k) for k in range(400)))
# A photograph of 2000 x 1500 carried inline, with a ring over it.
rows = b"".join(b"\0" + bytes(v for x in range(2000) for v in (x * 255 // 2000, y * 255 // 1500, (x + y) * 7 & 255))
                for y in range(1500))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2000, 1500, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
write("photo.svg", "0 0 2000 1500",
      '<image width="2000" height="1500" xlink:href="data:image/png;base64,%s"/><circle cx="1000" cy="750" r="300" '
      'fill="none" stroke="red" stroke-width="20"/>' % base64.b64encode(png).decode())
# The 4000 shapes of the loader's benchmark (bench/picture/format_fixtures.cpp).
state = 12345
def following(limit):
    global state
    state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
    return (state >> 8) % limit
circles = ['<rect width="4000" height="3000" fill="#203040"/>']
for _ in range(4000):
    cx, cy, r, colour = following(4000), following(3000), 5 + following(200), following(0x1000000)
    circles.append("<circle cx='%d' cy='%d' r='%d' fill='#%06x' fill-opacity='0.7'/>" % (cx, cy, r, colour))
write("shapes.svg", "0 0 4000 3000", "".join(circles))
# An icon of a 24-unit grid, its strokes 2 units wide: 40 px at this size.
write("icon.svg", "0 0 24 24", '<g fill="none" stroke="black" stroke-width="2" stroke-linecap="round" '
      'stroke-linejoin="round"><circle cx="12" cy="12" r="10"/><path d="M12 6v6l4 2"/><path d="M3 3l18 18M21 3L3 21"/>'
      '<rect x="4" y="4" width="16" height="16" rx="3"/></g>')
EOF

echo "== The drawing program at 640 x 480 on processor $cpu (load $(cut -d ' ' -f 1-3 /proc/loadavg)); medians"
commands=()
: >"$drawings/commands"
add() {
  commands+=(-n "$1" "$2 < $drawings/$3.svg > /dev/null")
  printf '%s\t%s\n' "$2" "$drawings/$3.svg" >>"$drawings/commands"
}
for drawing in shapes illustration map chart text photo icon; do
  add "$drawing" "taskset -c $cpu $draw 640 480" "$drawing"
  if [ -n "$earlier" ]; then
    with_text=""
    [ "$drawing" = text ] && with_text=" text"
    add "$drawing, earlier" "taskset -c $cpu $earlier 640 480$with_text" "$drawing"
  fi
done
# What hyperfine says of outliers on a busy machine goes; the medians stay.
hyperfine --warmup 2 --runs 15 --style none --export-json "$drawings/times.json" "${commands[@]}" >/dev/null 2>&1
python3 - "$drawings/times.json" "$drawings/commands" <<'EOF'
import json, os, shlex, statistics, subprocess, sys
runs = [line.rstrip("\n").split("\t") for line in open(sys.argv[2])]
for result, (program, source) in zip(json.load(open(sys.argv[1]))["results"], runs):
    peaks = []
    for _ in range(5):
        with open(source, "rb") as drawing:
            child = subprocess.Popen(shlex.split(program), stdin=drawing, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            _, _, usage = os.wait4(child.pid, 0)
        peaks.append(usage.ru_maxrss / 1024)
    print("  %8.1f ms  (user %6.1f ms)  %6.1f MiB  %s" % (result["median"] * 1000, result["user"] * 1000,
                                                      statistics.median(peaks), result["command"]))
EOF
