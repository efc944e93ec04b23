#!/bin/bash
# A user's session with the real program on an X11 desktop, driven through the menus' access keys
# and the file dialogs: Create Background on the built-in galaxy, Save Background, Load Image of a
# white picture, Create Background and Save Background again, then Exit.
#
# Usage: desktop_session_test.sh <path of the skyloom program> <x11_probe program>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop, xwininfo or the probe is missing.
set -u

program=${1:?usage: desktop_session_test.sh <skyloom program> <x11_probe program>}
probe=${2:-}
source "$(dirname "$0")/../support/x11_session.sh"
source "$(dirname "$0")/../support/x11_waits.sh"

# The menus, and the file dialogs' lists of completions, are windows of the program's class.
class=Skyloom
window=""

# Chooses a menu item in the main window by its access keys: Alt with $1 opens the menu, $2 picks
# the item. Each key goes out once the state it acts on is there.
menu() {
  wait_for absent open_menu "$class" || fail "a menu was still open before alt+$1"
  focus_window "$window" || fail "the main window did not get the focus for alt+$1"
  xdotool key "alt+$1"
  wait_for_menu "$class" >/dev/null || fail "alt+$1 opened no menu"
  xdotool key "$2"
  wait_for absent open_menu "$class" || fail "the menu stayed open after alt+$1 $2"
}

file_size() { stat -c %s "$1" 2>/dev/null; }

# Started in the work folder, where the file dialogs open, so that they are answered with bare names.
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
window=$(wait_for_window Skyloom NORMAL) || fail "the main window did not appear"

menu b c
menu f s
answer_file_dialog Save galaxy.BTG "$class"
wait_for test -s "$work/galaxy.BTG" || fail "Save Background wrote no file"
# 1332 vertices and the galaxy's 798 triangles: 140 + 40 x 1332 + 16 x 798 bytes.
[ "$(file_size "$work/galaxy.BTG")" = 66188 ] || fail "galaxy.BTG has $(file_size "$work/galaxy.BTG") bytes"

# A 4 x 3 white picture in the portable pixmap format, which every Qt build reads.
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\377'; } >"$work/white picture.ppm"
menu f l
answer_file_dialog Open "white picture.ppm" "$class"
# The window takes no input while a picture loads: the next command waits for the picture shown.
wait_for pixel_is "$window" 100 200 FFFFFF || fail "the white picture was not shown: $(pixel_of "$window" 100 200) in the picture area"
menu b c
menu f s
answer_file_dialog Save white "$class"
wait_for test -s "$work/white" || fail "Save Background wrote no file without an extension"
# No black sample: 1332 vertices and 2520 triangles.
[ "$(file_size "$work/white")" = 93740 ] || fail "white has $(file_size "$work/white") bytes"

menu f x
expect_program_ends "$program_pid" Exit
test -s "$XDG_CONFIG_HOME/Skyloom/Skyloom.conf" || fail "Exit stored no placement"

echo "passed: galaxy saved as 66188 bytes, white picture as 93740 bytes, Exit stored the placement"
