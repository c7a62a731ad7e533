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

# shellcheck source=xvfb_test_support.sh
source "$here/xvfb_test_support.sh"
mkdir -m 700 "$work/run" "$work/data" "$work/config" "$work/home" "$work/share"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share"
export VASTREL_DATA_DIR="$work/data"
# Not a first start: the first-run guide would open a window of its own 1.5 s in.
mkdir -p "$work/config/Norvanta"
printf '{"OnboardingShown": true}\n' >"$work/config/Norvanta/defaults.json"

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

require_xvfb_tools
start_xvfb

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
