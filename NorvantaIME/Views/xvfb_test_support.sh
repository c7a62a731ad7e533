# What the windows' end-to-end scripts share; sourced after they set `norvanta`, `output` and
# `here`. A private work folder removed on exit with the server and Xvfb, bounded waits, the
# failure report with the server's log, and a virtual X server that picks a free display.

work="$(mktemp -d)"
xvfb="" server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$output"

# Bounded waits on conditions, never a fixed delay (30 s: a loaded machine starts slowly).
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [[ "$tries" -gt 600 ]] && return 1
    sleep 0.05
  done
}
fail() { echo "FAIL: $*"; echo "-- server log:"; cat "$work/server.log"; exit 1; }

# Exit 77 (skipped) when a tool of the virtual display is missing; the checks before it passed.
require_xvfb_tools() {
  for tool in Xvfb xwininfo xwd; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/bootstrap installs it); the checks without a display passed"
      exit 77
    fi
  done
}
# Xvfb picks a free display and writes its number; DISPLAY names it.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_for test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$work/display")"
  # On a loaded machine the display may be named before it takes clients: wait until it
  # answers, and say so with Xvfb's own log when it never does.
  wait_for xwininfo -root >/dev/null 2>&1 || { cat "$work/xvfb.log"; fail "Xvfb did not answer on $DISPLAY"; }
}
