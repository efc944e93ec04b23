#!/bin/bash
# Drops onto the main window and the About box's frame, on a real X11 desktop with a window manager
# that follows the windows' hints. A picture file dragged in by the XDND protocol, as a file manager
# drags one, loads; two files, a folder or text are refused with a message and change nothing; while
# the About box is open a drop is refused outright. The About box's frame allows closing and moving
# but no minimizing, maximizing or resizing, and Esc, Enter and the window manager's close all
# close it. The window's class is the one the launcher states.
#
# Usage: drop_and_about_x11_test.sh <skyloom program> <x11_probe program>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop, xwininfo or the probe is missing.
set -u

program=${1:?usage: drop_and_about_x11_test.sh <skyloom program> <x11_probe program>}
probe=${2:-}
source "$(dirname "$0")/../support/x11_session.sh"
source "$(dirname "$0")/../support/x11_waits.sh"

# A part of the picture area, below the menu bar, that no message box covers.
area="20 130 600 90"
shown_in_area() { "$probe" region "$1" $area; }
area_shows() { [ "$(shown_in_area "$1")" = "$2" ]; }
area_differs() { local now; now=$(shown_in_area "$1") && [ "$now" != "$2" ]; }

mkdir -p "$XDG_CONFIG_HOME/Skyloom" "$work/photos"
printf '[Settings]\nMainLeft=1935\nMainTop=1200\nMainWidth=10080\nMainHeight=9630\n' >"$XDG_CONFIG_HOME/Skyloom/Skyloom.conf"
# 4 x 3 pictures in the portable pixmap format, which every Qt build reads.
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\377'; } >"$work/photos/white picture.ppm"
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\100'; } >"$work/photos/grey.ppm"

window=""
# The main window, not the splash screen before it, which carries the same title.
find_window() {
  window=$(window_titled Skyloom NORMAL)
  [ -n "$window" ]
}

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for find_window || fail "the main window did not appear"
find_window
"$probe" ping "$window" 10000 >/dev/null || fail "the window does not answer pings"
# Docks and task bars match the window to its launcher by the class the launcher states.
launcher="$(dirname "$0")/../../packaging/org.skyloom.Skyloom.desktop"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$launcher")
[ -n "$startup_class" ] || fail "the launcher states no StartupWMClass"
xprop -id "$window" WM_CLASS | grep -q "\"$startup_class\"\$" ||
  fail "the window's class is $(xprop -id "$window" WM_CLASS), not the launcher's StartupWMClass $startup_class"

# Drops $2... onto the picture area and checks the window's answer to the protocol is $1.
drop_onto_picture_area() {
  local expected=$1 answer
  shift
  answer=$("$probe" drop "$window" 300 300 "$@") || fail "the drop of $* failed: $answer"
  [ "$answer" = "$expected" ] || fail "the window answered the drop of $* with: $answer"
}

# Waits for the message box over the main window, closes it with Enter, and checks the picture area.
expect_refusal() {
  local what=$1 before=$2 message
  poll_until window_count_is Skyloom 2 || fail "no message for the drop of $what"
  message=$(windows_named Skyloom | grep -v "^$window\$" | head -n1)
  activate "$message" || fail "the message for the drop of $what did not take the focus"
  xdotool key Return
  poll_until window_count_is Skyloom 1 || fail "the message for the drop of $what did not close"
  area_shows "$window" "$before" || fail "the drop of $what changed the picture area"
}

galaxy=$(shown_in_area "$window")
drop_onto_picture_area $'accepted\nfinished' "file://$work/photos/white%20picture.ppm"
poll_until area_differs "$window" "$galaxy" || fail "the dropped picture was not loaded"
white=$(shown_in_area "$window")

drop_onto_picture_area $'accepted\nfinished' "file://$work/photos/grey.ppm" "file://$work/photos/white%20picture.ppm"
expect_refusal "two files" "$white"
drop_onto_picture_area $'accepted\nfinished' "file://$work/photos"
expect_refusal "a folder" "$white"
drop_onto_picture_area $'accepted\nfinished' --text "$work/photos/grey.ppm"
expect_refusal "text" "$white"

drop_onto_picture_area $'accepted\nfinished' "file://$work/photos/grey.ppm"
poll_until area_differs "$window" "$white" || fail "the second dropped picture was not loaded"
grey=$(shown_in_area "$window")

# The About box: what its frame allows, and the three ways to close it.
open_about() {
  run_menu_item "$window" i a || fail "the Information menu did not open"
  about=$(await_window_named "About Skyloom") || fail "the About box did not appear"
  poll_until is_active_window "$about" || fail "the About box did not take the focus"
}
open_about
actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
for allowed in _NET_WM_ACTION_CLOSE _NET_WM_ACTION_MOVE; do
  grep -q "$allowed" <<<"$actions" || fail "the About box does not allow $allowed: $actions"
done
for refused in _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT \
  _NET_WM_ACTION_RESIZE _NET_WM_ACTION_FULLSCREEN; do
  grep -q "$refused" <<<"$actions" && fail "the About box allows $refused: $actions"
done
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the About box is not modal"

drop_onto_picture_area refused "file://$work/photos/white%20picture.ppm"

xdotool key Escape
await_window_gone "About Skyloom" || fail "Esc did not close the About box"
window_count_is Skyloom 1 || fail "a drop while the About box was open brought a message"
area_shows "$window" "$grey" || fail "a drop while the About box was open changed the picture area"
open_about
xdotool key Return
await_window_gone "About Skyloom" || fail "Enter did not close the About box"
open_about
xdotool key alt+F4  # openbox's close, as with the close box
await_window_gone "About Skyloom" || fail "the window manager's close did not close the About box"

run_menu_item "$window" f x || fail "the File menu did not open"
expect_program_ends "$program_pid" Exit

echo "passed: a dropped picture loaded; two files, a folder and text refused with a message; a drop refused" \
  "while the About box was open; the About box allows closing and moving only, and Esc, Enter and" \
  "the close all close it"
