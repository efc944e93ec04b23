#!/bin/bash
# Makes the main window's screenshot from the real program: a virtual X server with openbox, a fresh
# settings folder, the window at its full layout with the built-in galaxy, Create Background run
# through its menu, and the window (menu bar and client area, 657 x 617 pixels at scale 1) written as
# a PNG picture.
#
#   packaging/screenshots/make-screenshot.sh BUILD_DIR [OUTPUT.png] [SCALE]
#
# BUILD_DIR is a build with the program and the tests' X11 probe (build/release); OUTPUT.png is
# packaging/screenshots/main-window.png unless given; SCALE (1 or 2) is the screen's device pixels to
# the pixel, QT_SCALE_FACTOR. Needs Xvfb, openbox, xdotool, xprop and xwininfo (./dev installs them).
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: make-screenshot.sh BUILD_DIR [OUTPUT.png] [SCALE]}
output=${2:-$here/main-window.png}
scale=${3:-1}
program=$build/app/skyloom
probe=$build/tests/support/x11_probe
for file in "$program" "$probe"; do
  [ -x "$file" ] || { echo "make-screenshot.sh: $file is missing; build $build first" >&2; exit 1; }
done
case "$output" in /*) ;; *) output=$PWD/$output ;; esac

set --  # the session's tools are checked by name from the arguments
source "$here/../../tests/support/x11_session.sh"
source "$here/../../tests/support/x11_waits.sh"
export QT_SCALE_FACTOR=$scale

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(await_window_named Skyloom) || fail "the main window did not appear"
"$probe" ping "$window" 10000 >/dev/null || fail "the window does not answer"
# The client area of the whole layout, 655 x 591 pixels, with the menu bar above it; at scale 2 the
# virtual screen's 1200 rows hold a little less of it.
height=617
[ "$scale" -gt 1 ] && height=570
xdotool windowsize "$window" $((657 * scale)) $((height * scale))
sized() { xwininfo -id "$window" | grep -q "Width: $((657 * scale))"; }
poll_until sized || fail "the window did not take its size"

run_menu_item "$window" b c || fail "the Background menu did not open"
# The wireframe is drawn when the menu has gone and the picture area no longer changes (the text
# boxes are left out: the caret blinks in one of them).
picture_area=(20 $((140 * scale)) $((600 * scale)) $((400 * scale)))
settled() {
  local first
  first=$("$probe" region "$window" "${picture_area[@]}") && sleep 0.3 &&
    [ "$("$probe" region "$window" "${picture_area[@]}")" = "$first" ]
}
poll_until settled || fail "the window did not settle after Create Background"
size=$("$probe" screenshot "$window" "$output") || fail "no screenshot: $size"

run_menu_item "$window" f x || fail "the File menu did not open"
expect_program_ends "$program_pid" Exit
echo "wrote $output ($size)"
