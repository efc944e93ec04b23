#!/bin/bash
# A user's session with the real program on an X11 desktop, driven through the menus' access keys
# and the file dialogs: Create Background on the built-in galaxy, Save Background, Load Image of a
# white picture, Create Background and Save Background again, then Exit.
#
# Usage: desktop_session_test.sh <path of the skyloom program>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -u

program=${1:?usage: desktop_session_test.sh <skyloom program>}
source "$(dirname "$0")/../support/x11_session.sh"

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name '^Skyloom$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}

# Opens a menu item by its access keys, in the main window.
menu() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --delay 150 "alt+$1" "$2"
}

# Answers the file dialog titled $1 by typing a full path into its name field.
answer_dialog() {
  wait_for xdotool search --onlyvisible --name "^$1\$" || fail "no \"$1\" dialog appeared"
  sleep 0.5
  xdotool type --delay 5 "$2"
  xdotool key Return
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the \"$1\" dialog did not close"
}

file_size() { stat -c %s "$1" 2>/dev/null; }

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for find_window || fail "the main window did not appear"
find_window
sleep 1

menu b c
menu f s
answer_dialog Save "$work/galaxy.BTG"
wait_for test -s "$work/galaxy.BTG" || fail "Save Background wrote no file"
# 1332 vertices and the galaxy's 798 triangles: 140 + 40 x 1332 + 16 x 798 bytes.
[ "$(file_size "$work/galaxy.BTG")" = 66188 ] || fail "galaxy.BTG has $(file_size "$work/galaxy.BTG") bytes"

# A 4 x 3 white picture in the portable pixmap format, which every Qt build reads.
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\377'; } >"$work/white picture.ppm"
menu f l
answer_dialog Open "$work/white picture.ppm"
menu b c
menu f s
answer_dialog Save "$work/white"
wait_for test -s "$work/white" || fail "Save Background wrote no file without an extension"
# No black sample: 1332 vertices and 2520 triangles.
[ "$(file_size "$work/white")" = 93740 ] || fail "white has $(file_size "$work/white") bytes"

menu f x
expect_program_ends "$program_pid" Exit
test -s "$XDG_CONFIG_HOME/Skyloom/Skyloom.conf" || fail "Exit stored no placement"

echo "passed: galaxy saved as 66188 bytes, white picture as 93740 bytes, Exit stored the placement"
