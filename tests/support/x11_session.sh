# Sourced by the tests that drive the real program on an X11 desktop: a virtual X server with a
# window manager that draws frames, both ended when the test exits. Defines `work` (a temporary
# folder), `fail`, the waits below, and exits 77 (skipped) when a tool is missing.
#
# A test sends a key only once the state that key acts on is there (the window focused, the menu
# open, the dialog focused): a key sent earlier goes to whatever has the focus then, and is lost.

# A test that drives the window through the probe (tests/support/x11_probe.cpp) sets `probe` to its
# path before sourcing this; without libxcb's headers at build time there is none.
if [ -n "${probe+set}" ] && [ ! -x "$probe" ]; then
  echo "skipped: the x11_probe program is missing (libxcb's headers were not installed at build time)"
  exit 77
fi
for tool in Xvfb openbox xdotool xprop xwininfo "$@"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
cleanup() {
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# How long any one wait lasts before the test fails. Each step takes well under a second on an
# idle machine; the margin is for a new machine's first start, which builds the font cache, and
# for a sanitizer build beside other tests.
wait_seconds=30

# Waits until a command succeeds, for at most wait_seconds, counted on the clock rather than in
# tries, since under load each try itself takes long.
wait_for() {
  local deadline=$((SECONDS + wait_seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Succeeds while the command fails: `wait_for absent ...` waits for something to go.
absent() { ! "$@" >/dev/null 2>&1; }

# Waits for the program with process id $1 to end after $2 (what should have ended it), and
# checks that it ended well.
expect_program_ends() {
  wait_for absent kill -0 "$1" || fail "$2 did not end the program"
  wait "$1" || fail "the program ended with status $?: $(cat "$work/program.log")"
}

# The first window type of window $1 without its prefix: NORMAL, DIALOG, SPLASH, DROPDOWN_MENU, ...
# Qt lists a fallback type after the one it means, so only the first counts.
window_type() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*= _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*/\1/p'
}

# Whether window $1 is one the window manager leaves alone (override-redirect): a menu, a tooltip.
is_unmanaged() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }

# Prints the id of a mapped window titled exactly $1, of window type $2, that the window manager
# frames, or fails. The type tells the main window from the splash screen, which carries the
# program's name as its title too; so do the menus, which the window manager does not frame.
window_titled() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    if [ "$(window_type "$id")" = "$2" ] && ! is_unmanaged "$id"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits for a window as window_titled finds it and prints its id.
wait_for_window() {
  wait_for window_titled "$1" "$2" || return 1
  window_titled "$1" "$2"
}

# Whether window $1 is on screen; a closed window is not, nor one that no longer exists.
is_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Whether window $1 has the keyboard focus: the window manager names it the active window, and the
# X server sends the keys to it.
has_focus() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Asks the window manager to activate window $1, as a click on its frame would, and waits until it
# has the focus.
focus_window() {
  has_focus "$1" && return 0
  xdotool windowactivate "$1" >/dev/null 2>&1
  wait_for has_focus "$1"
}

# Prints the id of an open menu of the program with window class $1, or fails. Qt shows a menu, as
# it does a list of completions, as a window of its own that the window manager does not frame;
# its window type is no guide, as a menu shown again is typed as a normal window.
open_menu() {
  local id
  for id in $(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null); do
    if is_unmanaged "$id"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits for a menu of the program with window class $1 to open and prints its id.
wait_for_menu() {
  wait_for open_menu "$1" || return 1
  open_menu "$1"
}

# Waits for a dialog titled exactly $1 to be on screen with the keyboard focus, and prints its id.
# Fails with 1 when no such dialog appeared, 2 when it did not get the focus. A modal dialog gets
# the focus from the window manager as it opens; it is asked for, should it not.
wait_for_dialog() {
  local dialog
  dialog=$(wait_for_window "$1" DIALOG) || return 1
  focus_window "$dialog" || return 2
  echo "$dialog"
}

# Answers the file dialog titled $1, of the program with window class $3, by typing the name $2
# into its name field, then accepts it. The name field offers completions in a list, from the
# folders it reads in the background; while that list is open, Return only closes it. With a full
# path the list may open late, once a folder on the way is read, so the name is given relative to
# the folder the dialog shows, whose completions come at once or not at all. Tab then leaves the
# name field, which closes the list, and Return, in the next field, presses the default button.
answer_file_dialog() {
  local dialog
  dialog=$(wait_for_dialog "$1")
  case $? in
    1) fail "no \"$1\" dialog appeared" ;;
    2) fail "the \"$1\" dialog did not get the focus" ;;
  esac
  xdotool type --delay 5 "$2"
  xdotool key Tab
  wait_for absent open_menu "$3" || fail "the \"$1\" dialog's completions stayed open after Tab"
  xdotool key Return
  wait_for absent is_mapped "$dialog" || fail "the \"$1\" dialog did not close"
}

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
# Openbox runs the startup command once it manages the screen and has bound its keys (Alt+F4 among
# them), just before it starts handling events.
openbox --startup "touch '$work/openbox.started'" >"$work/openbox.log" 2>&1 &
openbox_pid=$!
wait_for test -e "$work/openbox.started" || fail "openbox did not start: $(cat "$work/openbox.log")"
xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not take over the screen"

export QT_QPA_PLATFORM=xcb
# On a desktop Qt also talks to D-Bus, whose library keeps a buffer to the end; in a sanitizer
# build that is reported as a leak of the program.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp"
export XDG_CONFIG_HOME="$work/config"
# A private runtime folder, as a desktop session has; without one Qt warns on standard error.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
