#!/bin/bash
# The main window stays alive while a picture loads, on a real X11 desktop: started with a picture
# that a named pipe delivers only when the test writes it, the window is drawn at once, answers the
# window manager's pings and draws again what another window uncovered, shows the progress window
# after about a second, and shows the picture once it arrives. A second load, of a dropped pipe that
# never delivers, is cancelled in the progress window: the picture area stays as it was, the window
# takes commands again, and Exit ends the program although the abandoned load still waits.
#
# Usage: responsive_window_x11_test.sh <skyloom program> <x11_probe program>
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop, xwininfo or the probe is missing.
set -u

program=${1:?usage: responsive_window_x11_test.sh <skyloom program> <x11_probe program>}
probe=${2:-}
source "$(dirname "$0")/../support/x11_session.sh"
source "$(dirname "$0")/../support/x11_waits.sh"

# A ping answered later than this fails. The window manager's own limit is seconds; 100 ms is what
# the window answers in when idle, and the margin is for a loaded machine and a sanitizer build. A
# window that does not take part in the event loop during the load does not answer at all.
ping_limit_ms=400

# A part of the picture area (in the window, below its menu bar) that the progress window, centred on
# the main window, leaves uncovered, and a smaller part inside it that another window covers.
area="20 130 600 90"
cover="40 140 100 70"
shown_in_area() { "$probe" region "$1" $area; }
area_shows() { [ "$(shown_in_area "$1")" = "$2" ]; }
area_differs() { local now; now=$(shown_in_area "$1") && [ "$now" != "$2" ]; }

window=""
# The main window, not the splash screen before it, which carries the same title.
find_window() {
  window=$(window_titled Skyloom NORMAL)
  [ -n "$window" ]
}

# A window large enough to show the whole picture area.
mkdir -p "$XDG_CONFIG_HOME/Skyloom"
printf '[Settings]\nMainLeft=1935\nMainTop=1200\nMainWidth=10080\nMainHeight=9630\n' >"$XDG_CONFIG_HOME/Skyloom/Skyloom.conf"
chmod a-w "$XDG_CONFIG_HOME/Skyloom/Skyloom.conf"

# The window as it looks once drawn, without a picture to load.
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for find_window || fail "the main window did not appear"
find_window
"$probe" ping "$window" 10000 >/dev/null || fail "the idle window does not answer pings"
settled() { local first; first=$(shown_in_area "$window") && sleep 0.2 && area_shows "$window" "$first"; }
poll_until settled || fail "the idle window did not settle"
drawn=$(shown_in_area "$window")
run_menu_item "$window" f x || fail "the File menu did not open"
expect_program_ends "$program_pid" Exit

# A 4 x 3 white picture in the portable pixmap format, which every Qt build reads.
{ printf 'P6\n4 3\n255\n'; head -c 36 /dev/zero | tr '\0' '\377'; } >"$work/white.ppm"
mkfifo "$work/slow.ppm" "$work/never.ppm"

"$program" "$work/slow.ppm" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for find_window || fail "the main window did not appear with a picture to load"
find_window
poll_until area_shows "$window" "$drawn" || fail "the window was not drawn while its picture loaded"

# Pings and uncovered parts through the first three seconds of the load.
started=$(date +%s%N)
slowest=0
rounds=0
while [ $(($(date +%s%N) - started)) -lt 3000000000 ]; do
  answer=$("$probe" ping "$window" 3000) || fail "no answer to a ping while the picture loads"
  [ "$answer" -le "$ping_limit_ms" ] || fail "a ping was answered after $answer ms while the picture loads"
  [ "$answer" -gt "$slowest" ] && slowest=$answer
  "$probe" expose "$window" $cover 3000 >/dev/null ||
    fail "an uncovered part of the window was not drawn again while the picture loads"
  rounds=$((rounds + 1))
  sleep 0.2
done
windows_named "Load Image" | grep -q . || fail "no progress window after three seconds of loading"
area_shows "$window" "$drawn" || fail "the picture area changed before its picture arrived"

cat "$work/white.ppm" >"$work/slow.ppm" &
poll_until area_differs "$window" "$drawn" || fail "the picture did not arrive"
await_window_gone "Load Image" || fail "the progress window stayed after the load"
poll_until settled || fail "the window did not settle after the load"
white=$(shown_in_area "$window")

# A dropped pipe that never delivers: Cancel leaves the window as it was.
drop=$("$probe" drop "$window" 300 400 "file://$work/never.ppm") || fail "the drop failed: $drop"
[ "$drop" = $'accepted\nfinished' ] || fail "the window answered the drop with: $drop"
progress=$(await_window_named "Load Image") || fail "no progress window for the dropped pipe"
actions=$(xprop -id "$progress" _NET_WM_ALLOWED_ACTIONS)
grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "the progress window cannot be closed: $actions"
grep -qE "_NET_WM_ACTION_(MINIMIZE|MAXIMIZE|RESIZE)" <<<"$actions" && fail "the progress window allows: $actions"
activate "$progress" || fail "the progress window did not take the focus"
xdotool key Escape
await_window_gone "Load Image" || fail "Esc did not cancel the load"
area_shows "$window" "$white" || fail "Cancel changed the picture area"
"$probe" ping "$window" 3000 >/dev/null || fail "no answer to a ping after Cancel"

# Commands run again: Create Background draws its wireframe.
run_menu_item "$window" b c || fail "the Background menu did not open after Cancel"
poll_until area_differs "$window" "$white" || fail "Create Background did not run after Cancel"

run_menu_item "$window" f x || fail "the File menu did not open"
expect_program_ends "$program_pid" "Exit with an abandoned load"

echo "passed: drawn before the picture came; $rounds pings in 3 s of loading answered in at most $slowest ms," \
  "uncovered parts drawn again; Cancel changed nothing; Exit ended the program"
