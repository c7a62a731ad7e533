#!/usr/bin/env bash
# The guides end to end on a fresh user. Without a display: the first start's guide, 1.5 s in,
# says why it cannot open and is still marked shown; the what's-new item says the same; typing
# goes on. On a virtual X server: the guide opens by itself, the what's-new item opens the
# tutorial, and pictures of both windows are kept in OUTPUT_DIR. Exit 77: no Xvfb here.
# usage: guide_windows_xvfb_test.sh NORVANTA OUTPUT_DIR
set -uo pipefail
norvanta="$1"
output="$2"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source=xvfb_test_support.sh
source "$here/xvfb_test_support.sh"
unset XDG_CURRENT_DESKTOP

# A user who never started Norvanta: every folder new.
fresh_user() {
  rm -rf "$work/user"
  mkdir -p -m 700 "$work/user/run" "$work/user/data" "$work/user/config" "$work/user/home" "$work/user/share"
  export HOME="$work/user/home" XDG_RUNTIME_DIR="$work/user/run" XDG_CONFIG_HOME="$work/user/config"
  export XDG_DATA_HOME="$work/user/share" VASTREL_DATA_DIR="$work/user/data"
  socket="$XDG_RUNTIME_DIR/Norvanta_Connection"
}
start_server() {
  "$norvanta" 2>"$work/server.log" &
  server=$!
  wait_for test -S "$socket" || fail "no socket at $socket"
}
stop_server() {
  kill -TERM "$server"
  wait "$server" || fail "the server ended $? after SIGTERM"
  server=""
}
marked_shown() { grep -q '"OnboardingShown": *true' "$XDG_CONFIG_HOME/Norvanta/defaults.json" 2>/dev/null; }

fresh_user
unset DISPLAY
start_server
wait_for grep -q "ようこそウィンドウを開けません" "$work/server.log" || fail "the first start's guide never tried to open"
marked_shown || fail "the guide was not marked shown"
python3 "$here/menu_client.py" "$socket" openWhatsNew: || fail "the menu exchange failed without a display"
wait_for grep -q "新しい機能のウィンドウを開けません" "$work/server.log" || fail "no line about the tutorial"
python3 "$here/menu_client.py" "$socket" || fail "the server stopped answering without a display"
stop_server

require_xvfb_tools
start_xvfb

listed() { xwininfo -root -tree | grep '("norvanta" "norvanta")' | grep -v ' 1x1+' | grep -q "\"$1\""; }
# The window itself: without a window manager the root picture may miss a window on top.
photograph() {
  local id
  id="$(xwininfo -root -tree | grep "\"$1\": (\"norvanta\" \"norvanta\")" | awk '{print $1}' | head -n1)"
  [[ -n "$id" ]] && xwd -id "$id" -silent >"$work/screen.xwd" && python3 "$here/xwd_to_png.py" "$work/screen.xwd" "$output/$2" --painted
}

fresh_user
start_server
wait_for listed "Norvanta へようこそ" || fail "the guide did not open by itself on a first start"
marked_shown || fail "the guide was not marked shown"
wait_for photograph "Norvanta へようこそ" xvfb-guide.png || fail "the guide was never painted"
python3 "$here/menu_client.py" "$socket" openWhatsNew: || fail "the menu exchange failed"
wait_for listed "Norvanta の新しい機能" || fail "the what's-new item opened no tutorial"
wait_for photograph "Norvanta の新しい機能" xvfb-tutorial.png || fail "the tutorial was never painted"
stop_server

exit 0
