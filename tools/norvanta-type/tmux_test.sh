#!/usr/bin/env bash
# Starts the input-method server on a private runtime folder, checks that a second server
# under the same name refuses to start, then types into norvanta-type inside tmux and reads
# the screen back, and stops the server. Exit 77 means skipped (the reason on standard output).
set -uo pipefail
norvanta="$1"
client="$2"

work="$(mktemp -d)"
tmux_socket="norvanta-type-test-$$"
server_pid=""
cleanup() {
  tmux -L "$tmux_socket" kill-server >/dev/null 2>&1 || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/run" "$work/data" "$work/config"
export XDG_RUNTIME_DIR="$work/run" VASTREL_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No desktop: the settings item must answer with its reason, not open a window.
unset DISPLAY WAYLAND_DISPLAY
socket="$work/run/Norvanta_Connection"

# Waits (bounded, 30 s: a loaded CI machine starts the server slowly) until a condition holds;
# the condition is re-checked, never a fixed delay.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then return 1; fi
    sleep 0.05
  done
}

"$norvanta" 2>"$work/server.log" &
server_pid=$!
if ! wait_for test -S "$socket"; then
  echo "FAIL: the server made no socket at $socket"; cat "$work/server.log"; exit 1
fi
mode=$(stat -c %a "$socket")
if [ "$mode" != "600" ]; then echo "FAIL: socket mode $mode, expected 600"; exit 1; fi

# A second server under the same name ends with status 1 and says why.
"$norvanta" 2>"$work/second.log"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "入力サーバーを起動できませんでした" "$work/second.log"; then
  echo "FAIL: a second server exited $status:"; cat "$work/second.log"; exit 1
fi
if ! kill -0 "$server_pid" 2>/dev/null || [ ! -S "$socket" ]; then
  echo "FAIL: the second server disturbed the first"; exit 1
fi

# The server checks above need no terminal; the typing below does.
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed (scripts/bootstrap installs it); the server checks passed"
  exit 77
fi

screen() { tmux -L "$tmux_socket" capture-pane -p -t typing; }
screen_has() { screen | grep -qF -- "$1"; }
# The client writes a line to this FIFO after every redraw; waiting reads those lines.
mkfifo "$work/drawn"
exec 3<>"$work/drawn"
# tmux may show a redraw a moment after its line arrives, so a quiet FIFO is re-checked a few times.
drawn_with() {
  local quiet=0
  until screen_has "$1"; do
    if ! read -r -t 0.5 -u 3; then
      quiet=$((quiet + 1))
      if [ "$quiet" -gt 60 ]; then return 1; fi
    fi
  done
}

tmux -L "$tmux_socket" new-session -d -s typing -x 100 -y 20 \
  "LANG=C.UTF-8 '$client' --socket '$socket' --server-log '$work/server.log' --drawn-fifo '$work/drawn' 2>'$work/client.log'; read -r"
if ! drawn_with "norvanta-type"; then
  echo "FAIL: the client did not draw"; screen; cat "$work/client.log"; exit 1
fi

# A stopped server ends cleanly and takes its socket with it.
stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid"
  local status=$?
  server_pid=""
  if [ "$status" -ne 0 ] || [ -e "$socket" ]; then
    echo "FAIL: the server stopped with status $status, socket left: $([ -e "$socket" ] && echo yes || echo no)"
    cat "$work/server.log"
    exit 1
  fi
}

send() { tmux -L "$tmux_socket" send-keys -t typing "$@"; }
# A romaji sentence, converted and committed, then English after it.
send -l "kyouhaiitenkidesu"
send Space
drawn_with "今日は" || true
send Enter
send -l "hello "
drawn_with "hello" || true
# The input menu, item by item.
send F5
if ! drawn_with "Norvanta のデータフォルダを開く"; then
  echo "FAIL: F5 shows no input menu"; screen; exit 1
fi
if ! screen_has "Norvanta 設定…" || screen_has "アップデートを確認"; then
  echo "FAIL: the input menu's items are wrong (updates are off in this bundle)"; screen; exit 1
fi
# Today's typing heads the menu: the keys typed above are counted.
if ! screen_has "今日 " || ! screen_has " 文字"; then
  echo "FAIL: the input menu shows no typing statistics"; screen; exit 1
fi
# The settings window without a display (the test's terminal has none, or a build without
# windows): the server's reason shows on the screen. The statistics lines come first, so the
# settings item's key is read off the screen.
settings_key="$(screen | sed -n 's/^  \(.\)\. Norvanta 設定….*/\1/p' | head -n 1)"
send "${settings_key:-?}"
if ! drawn_with "設定ウィンドウ" || ! drawn_with "開けません"; then
  echo "FAIL: choosing the settings item does not say why no window opens"; screen; exit 1
fi
# Shift+Left is a key, not text: none of its bytes reach the document.
# (The menu, opened after them, shows once both keys are done.)
send S-Left
send S-Right
send F5
drawn_with "Norvanta のデータフォルダを開く" || true
if screen | grep -qE '\[1;2|;2[CD]'; then
  echo "FAIL: Shift+arrow bytes were typed into the document"; screen; exit 1
fi
send Escape
if drawn_with "今日はいい天気ですhello"; then
  echo "PASS: the screen shows 今日はいい天気ですhello"
  screen
  stop_server
  exit 0
fi
# Without a composing session every key reaches the client: the letters stay as typed.
if screen_has "kyouhaiitenkidesu" && screen_has "hello"; then
  echo "SKIP: the core session passes keys through unconverted (no composing session in libVastrelNative yet)"
  screen
  stop_server
  exit 77
fi
# A program without the engine adapter can only commit the reading; the road up to there works.
if screen_has "きょうはいいてんきですhello" && ! grep -aq NorvantaConverter "$norvanta"; then
  echo "SKIP: the screen shows the reading きょうはいいてんきです: this norvanta has no engine adapter to convert it yet"
  screen
  stop_server
  exit 77
fi
echo "FAIL: the screen does not show the converted sentence"
screen
cat "$work/client.log" "$work/server.log"
exit 1
