# Sourced after x11_session.sh by the desktop tests that watch the program's windows through
# x11_probe: helpers that wait for a state of a window (shown, gone, focused, drawn in a colour, a
# menu open) by polling it, never for a fixed time. Each gives up after about thirty seconds, as
# wait_for does, and returns non-zero then.
#
# Needs `probe` set to the path of the x11_probe program.

# Polls `$@` every 50 ms until it succeeds, for about thirty seconds.
poll_until() {
  local _
  for _ in $(seq 600); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# The ids of the visible windows whose title is exactly $1, one a line.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

window_count_is() { [ "$(windows_named "$1" | wc -l)" -eq "$2" ]; }

# Waits for a visible window titled $1 and prints its id (the newest when there are several).
await_window_named() {
  poll_until windows_named "$1" || return 1
  windows_named "$1" | tail -n1
}

await_window_gone() { poll_until eval "! windows_named '$1' | grep -q ."; }

# The colour shown at $2, $3 of window $1, as RRGGBB.
pixel_of() { "$probe" pixel "$1" "$2" "$3"; }

pixel_is() { [ "$(pixel_of "$1" "$2" "$3")" = "$4" ]; }
pixel_is_not() { local colour; colour=$(pixel_of "$1" "$2" "$3") && [ "$colour" != "$4" ]; }

await_pixel() { poll_until pixel_is "$@"; }

# Window $1 is the window manager's active window.
is_active_window() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Activates window $1 and waits until the window manager has made it the active window.
activate() {
  xdotool windowactivate "$1" >/dev/null 2>&1
  poll_until is_active_window "$1"
}

# What window $1 shows just below its menu bar, where a menu drops down: a digest, as x11_probe gives it.
below_menu_bar() { "$probe" region "$1" 0 30 300 100; }
below_menu_bar_differs() { local now; now=$(below_menu_bar "$1") && [ "$now" != "$2" ]; }

# Runs a menu item of window $1 by its access keys: alt+$2 opens the menu, $3 picks the item once
# the menu is seen to cover the window below its menu bar.
run_menu_item() {
  local closed
  activate "$1" || { echo "window $1 did not become the active window"; return 1; }
  closed=$(below_menu_bar "$1") || return 1
  xdotool key "alt+$2"
  poll_until below_menu_bar_differs "$1" "$closed" || { echo "no menu opened for alt+$2"; return 1; }
  xdotool key "$3"
}
