#!/usr/bin/env bash
# What the server says on standard error when a person starts it by hand: where it listens and
# where its data and logs are, a settings file the core could not read, why it stops, and why it
# cannot start (a missing socket folder is not "another server"). Private data and runtime
# folders; never the user's.
# usage: server_messages_test.sh NORVANTA
set -uo pipefail
norvanta="$1"
work="$(mktemp -d)"
server=""
trap '[[ -n "$server" ]] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
export VASTREL_DATA_DIR="$work/data" XDG_RUNTIME_DIR="$work/run"
# The launch repair registers the input source 2 s in: a sandbox home and configuration folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$VASTREL_DATA_DIR" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
failures=0
fail() {
  echo "FAILED: $*"
  sed 's/^/  err | /' "$work/err"
  failures=1
}
has() { grep -qF -- "$1" "$work/err" || fail "no line with '$1'"; }

echo '{ not json' >"$VASTREL_DATA_DIR/config.json"
"$norvanta" 2>"$work/err" </dev/null &
server=$!
# Bounded wait for the socket, then for the last start-up line.
for _ in $(seq 400); do [[ -S "$XDG_RUNTIME_DIR/Norvanta_Connection" ]] && grep -q 'データフォルダ' "$work/err" && break; sleep 0.05; done
has "Norvanta: 入力サーバーを開始しました: $XDG_RUNTIME_DIR/Norvanta_Connection"
has "データフォルダ: $VASTREL_DATA_DIR;"
has "$VASTREL_DATA_DIR/vastrel.log"
has "$VASTREL_DATA_DIR/config.json を読み込めなかったため既定の設定で動いています"
[[ -f "$VASTREL_DATA_DIR/config.json.broken" ]] || fail "no config.json.broken"

# A second server on the same name is told another one serves it.
"$norvanta" 2>"$work/err2" </dev/null
[[ $? -eq 1 ]] || fail "a second server did not end with status 1"
grep -qF "すでに別の入力サーバーが使っています" "$work/err2" || fail "the second server did not say another one serves the name"

kill -TERM "$server"
wait "$server"
status=$?
server=""
[[ $status -eq 0 ]] || fail "server stopped by SIGTERM ended $status"
has "Norvanta: 入力サーバーを終了しました (SIGTERM を受けて)"

# A socket folder that is missing, or that may not be written: said so, not "another server".
for folder in "$work/missing" "$work/readonly"; do
  if [[ "$folder" == */readonly ]]; then
    mkdir -m 500 "$folder"
    [[ -w "$folder" ]] && continue  # root writes there all the same
  fi
  XDG_RUNTIME_DIR="$folder" "$norvanta" 2>"$work/err" </dev/null
  status=$?
  [[ $status -eq 1 ]] || fail "server on $folder ended $status"
  grep -qF "すでに別の入力サーバー" "$work/err" && fail "$folder reported as another server"
  has "$folder"
  has "Norvanta: 入力サーバーを起動できませんでした"
done
# No message names the frameworks of the platform the design came from.
grep -E 'IMK|NSApp|Cocoa|AppKit' "$work/err" && fail "a message names another platform's framework"
exit "$failures"
