# Sourced by the tests that drive the real program on an X11 desktop: a virtual X server with a
# window manager that draws frames, both ended when the test exits. Defines `work` (a temporary
# folder), `fail`, `wait_for`, and exits 77 (skipped) when a tool is missing.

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

# Waits up to about thirty seconds for a command to succeed: on a new machine the first program
# to start builds the font cache, and the tests run beside others.
wait_for() {
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Waits for the program with process id $1 to end after $2 (what should have ended it), and
# checks that it ended well.
expect_program_ends() {
  for _ in $(seq 300); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null && fail "$2 did not end the program"
  wait "$1" || fail "the program ended with status $?: $(cat "$work/program.log")"
}

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
wait_for xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
sleep 0.5

export QT_QPA_PLATFORM=xcb
# On a desktop Qt also talks to D-Bus, whose library keeps a buffer to the end; in a sanitizer
# build that is reported as a leak of the program.
printf 'leak:libdbus-1.so\n' >"$work/leaks.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp"
export XDG_CONFIG_HOME="$work/config"
# A private runtime folder, as a desktop session has; without one Qt warns on standard error.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
