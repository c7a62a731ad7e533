#!/usr/bin/env bash
# The console in a real terminal: tmux types a reading in romaji, the candidates are read back from
# the screen, one is picked and the session ends. Exit 77 means skipped (the reason on standard output).
set -uo pipefail
console="$1"
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed (scripts/bootstrap installs it)"
  exit 77
fi

work="$(mktemp -d)"
socket="kanakanji-console-test-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"

screen() { tmux -L "$socket" capture-pane -p -t console; }
# Re-checks the screen (bounded, 30 s for a loaded machine) until it shows the text.
shows() {
  local tries=0
  until screen | grep -qF -- "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then return 1; fi
    sleep 0.05
  done
}
fail() { echo "FAIL: $1"; screen; exit 1; }

tmux -L "$socket" new-session -d -s console -x 100 -y 40 \
  "cd '$work' && HOME='$work/home' XDG_DATA_HOME='$work/data' XDG_CONFIG_HOME='$work/config' XDG_RUNTIME_DIR='$work/run' VASTREL_DATA_DIR='$work/data' LANG=C.UTF-8 '$console' --input-style roman2kana --page-size 5; echo \"console ended \$?\"; read -r"
shows "type a reading" || fail "the console did not start"
tmux -L "$socket" send-keys -t console -l "kyouhaiitenki"
tmux -L "$socket" send-keys -t console Enter
shows "composing: きょうはいいてんき" || fail "the romaji did not become kana"
shows "  0 今日は" || fail "no 今日は… as the first candidate"
tmux -L "$socket" send-keys -t console -l ":0"
tmux -L "$socket" send-keys -t console Enter
shows "message: Submit 今日は" || fail "picking candidate 0 did not commit it"
shows "left: 今日は" || fail "the committed text is not the left context"
tmux -L "$socket" send-keys -t console -l ":q"
tmux -L "$socket" send-keys -t console Enter
shows "console ended 0" || fail "the console did not end with :q"
# Without --memory the console learns in a folder of its own under the data home.
[ -d "$work/data/norvanta/console" ] || fail "no learning-memory folder under XDG_DATA_HOME"
echo "PASS"
