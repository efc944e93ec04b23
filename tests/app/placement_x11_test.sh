#!/bin/bash
# The main window's placement on a real X11 desktop: a virtual X server with a window manager that
# draws frames, so the outer frame differs from the client area. Restores a stored placement,
# checks the outer frame the window manager reports, moves and resizes the window, closes it and
# checks what was stored, then starts again and checks that the window came back there.
#
# Usage: placement_x11_test.sh <path of the skyloom program>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -u

program=${1:?usage: placement_x11_test.sh <skyloom program>}
source "$(dirname "$0")/../support/x11_session.sh"
settings="$XDG_CONFIG_HOME/Skyloom/Skyloom.conf"

window=""
program_pid=""

has_frame() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= '; }

# Starts the program and waits for its main window in the frame the window manager draws. The
# client area is fitted to that frame a moment later: the caller waits for the outer frame it
# expects.
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=$(wait_for_window Skyloom NORMAL) || fail "the main window did not appear"
  wait_for has_frame || fail "the window manager put no frame around the window"
}

# The outer frame as "left,top widthxheight": the client area and the frame extents around it.
outer_frame() {
  local extents info left right top bottom x y width height
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  info=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  width=$(awk '/^  Width/ {print $2}' <<<"$info")
  height=$(awk '/^  Height/ {print $2}' <<<"$info")
  echo "$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
}

close_program() {
  focus_window "$window" || fail "the main window did not get the focus for alt+F4"
  xdotool key alt+F4  # the window manager's close, as with the close box
  expect_program_ends "$program_pid" "closing its window"
}

stored() { sed -n "s/^$1=//p" "$settings"; }

expect_stored() {
  local got
  got="$(stored MainLeft) $(stored MainTop) $(stored MainWidth) $(stored MainHeight)"
  [ "$got" = "$1" ] || fail "stored $got, expected $1"
}

mkdir -p "$(dirname "$settings")"
printf '[Settings]\nMainLeft=1935\nMainTop=1200\nMainWidth=10080\nMainHeight=9630\n' >"$settings"

frame_is() { [ "$(outer_frame)" = "$1" ]; }

start_program
wait_for frame_is "129,80 672x642" || fail "restored outer frame is $(outer_frame), expected 129,80 672x642"
close_program
expect_stored "1935 1200 10080 9630"

start_program
wait_for frame_is "129,80 672x642" || fail "restored outer frame is $(outer_frame) again, expected 129,80 672x642"
xdotool windowmove "$window" 300 250
xdotool windowsize "$window" 640 500
# The window manager puts the frame's corner where the window is moved to, and the frame around
# the new client area.
read -r frame_left frame_right frame_top frame_bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
wait_for frame_is "300,250 $((640 + frame_left + frame_right))x$((500 + frame_top + frame_bottom))" ||
  fail "the window did not move: its outer frame is $(outer_frame), expected 300,250 with a 640x500 client area"
moved=$(outer_frame)
close_program
read -r position size <<<"$moved"
left=${position%,*} top=${position#*,} width=${size%x*} height=${size#*x}
expect_stored "$((left * 15)) $((top * 15)) $((width * 15)) $((height * 15))"

start_program
wait_for frame_is "$moved" || fail "came back at $(outer_frame), left at $moved"
close_program

echo "passed: restored 129,80 672x642; moved to $moved, stored and restored"
