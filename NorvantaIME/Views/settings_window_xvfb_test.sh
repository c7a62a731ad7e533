#!/usr/bin/env bash
# The settings window end to end. Without a display the settings item is logged and typing goes
# on. On a virtual X server: the server started on private folders,
# the input menu's settings item chosen over the socket as the typing client sends it, the window
# then in the X server's window list, and a screenshot kept in OUTPUT_DIR. Exit 77: skipped
# (no Xvfb here; scripts/bootstrap installs it).
# The same for another window with its menu action, its window title, the picture's file name and
# the words of its line without a display.
# usage: settings_window_xvfb_test.sh NORVANTA OUTPUT_DIR [ACTION TITLE PICTURE NO_DISPLAY_LINE]
set -uo pipefail
norvanta="$1"
output="$2"
action="${3:-openSettings:}"
title="${4:-一般}"
picture="${5:-xvfb-settings-window.png}"
no_display="${6:-設定ウィンドウを開けません}"
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
xvfb="" server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/data" "$work/config" "$work/home" "$work/share"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share"
export VASTREL_DATA_DIR="$work/data" LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$output"
# Not a first start: the first-run guide would open a window of its own 1.5 s in.
mkdir -p "$work/config/Norvanta"
printf '{"OnboardingShown": true}\n' >"$work/config/Norvanta/defaults.json"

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

socket="$XDG_RUNTIME_DIR/Norvanta_Connection"
# Without a display the settings item only says why, and typing goes on.
unset DISPLAY
"$norvanta" 2>"$work/server.log" &
server=$!
wait_for test -S "$socket" || fail "no socket at $socket"
python3 "$here/menu_client.py" "$socket" "$action" || fail "the menu exchange failed without a display"
wait_for grep -q "$no_display" "$work/server.log" || fail "no line about the missing display"
python3 "$here/menu_client.py" "$socket" || fail "the server stopped answering without a display"
kill -TERM "$server"
wait "$server" || fail "the server without a display ended $?"
server=""

for tool in Xvfb xwininfo xwd; do
  if ! command -v "$tool" >/dev/null 2>&1; then echo "SKIP: $tool is not installed (scripts/bootstrap installs it); the checks without a display passed"; exit 77; fi
done

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"

"$norvanta" 2>"$work/server.log" &
server=$!
wait_for test -S "$socket" || fail "no socket at $socket"
xwininfo -root -tree | grep -q '"norvanta"' && fail "a window before the menu item was chosen"

# The client's messages for F5 and the settings item: hello, menu, action.
python3 "$here/menu_client.py" "$socket" "$action" || fail "the menu exchange failed"

window_listed() { xwininfo -root -tree | grep '("norvanta" "norvanta")' | grep -v ' 1x1+' | grep -q "\"$title\""; }
wait_for window_listed || fail "no window \"$title\" in the X window list"
xwininfo -root -tree | grep '"norvanta"'
# Typing goes on while the window is open: the server still answers a client.
python3 "$here/menu_client.py" "$socket" || fail "the server stopped answering with the window open"
# Pictures until one shows the window painted.
painted() {
  xwd -root -silent >"$work/screen.xwd" && python3 "$here/xwd_to_png.py" "$work/screen.xwd" "$output/$picture" --painted
}
wait_for painted || fail "the window was never painted"
echo "screenshot: $output/$picture"

kill -TERM "$server"
wait "$server"
status=$?
server=""
[[ $status -eq 0 ]] || fail "the server ended $status after SIGTERM with the window open"
grep -q "入力サーバーを終了しました (SIGTERM を受けて)" "$work/server.log" || fail "no stop line"
exit 0
