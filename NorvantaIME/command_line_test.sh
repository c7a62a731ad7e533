#!/usr/bin/env bash
# The program's command line through the real program: every mode, bad arguments and bad input
# files with their exit status and message, and the self-check's data folder removed on every
# way out, a signal included.
# usage: command_line_test.sh NORVANTA
set -uo pipefail
norvanta="$1"
work="$(mktemp -d)"
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
# The self-check modes make their data folder under TMPDIR: a private one shows what is left.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
# The setup modes write the user's input-source list and login service: a sandbox home, and no
# session bus, so the real user's are never touched.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" VASTREL_DATA_DIR="$work/data"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
failures=0
fail() {
  echo "FAILED: $*"
  failures=1
}

# expect STATUS STREAM PATTERN ARGUMENT...: runs the program; STREAM (out or err) must have a line
# matching the extended regular expression PATTERN.
expect() {
  local want="$1" stream="$2" pattern="$3"
  shift 3
  "$norvanta" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got -ne $want ]] || ! grep -Eq -- "$pattern" "$work/$stream"; then
    fail "norvanta $* ended $got (want $want) without /$pattern/ on std$stream"
    sed 's/^/  out | /' "$work/out" | head -5
    sed 's/^/  err | /' "$work/err" | head -5
  fi
  if [[ -n "$(ls -A "$TMPDIR")" ]]; then
    fail "norvanta $* left $(ls -A "$TMPDIR") behind"
    rm -rf "${TMPDIR:?}"/*
  fi
}

printf 'hello\thello\n' >"$work/good.txt"
: >"$work/empty.txt"
printf 'hello\thello\nno tab\n' >"$work/notab.txt"
printf 'caf\xe9\tcafe\n' >"$work/latin1.txt"
printf 'hello\thello\n' >"$work/locked.txt"
chmod 000 "$work/locked.txt"
mkdir "$work/folder"

# Modes.
expect 0 out '^Norvanta [0-9.]+$' --version
expect 0 out '^usage: norvanta' --help
expect 0 out '^usage: norvanta' -h
expect 0 out '^PASS hello$' --check-inputs "$work/good.txt"
expect 0 out '^1/1 input checks passed$' --check-inputs "$work/good.txt"
# The setup modes (a whole install is install_test.sh's): refused destinations, the
# registration into the sandbox's list, and removing a service that was never installed.
expect 1 err '^Norvanta: インストール先は名前が \.app で終わるフォルダにしてください: ' --install "$work/folder"
expect 1 err '^Norvanta: インストール先は絶対パスで指定してください: --register$' --install --register
expect 1 err '^Norvanta: 実行中の Norvanta の中や' --install "$(cd "$(dirname "$norvanta")/../.." && pwd)"
expect 0 err '' --register
grep -q '"AppleEnabledInputSources"' "$XDG_CONFIG_HOME/text-input-sources.json" || fail "--register wrote no list"
expect 0 err '' --uninstall-agent
# Bad arguments: the reason and the usage on standard error, status 2, nothing started.
for bad in --check-input --self-test=yes -x extra --checkinputs; do
  expect 2 err "^norvanta: unknown argument \"$bad\"$" "$bad"
  expect 2 err '^usage: norvanta' "$bad"
done
expect 2 err '^norvanta: --check-inputs needs the file of inputs to check$' --check-inputs
expect 2 err '^norvanta: --install needs the folder to install into$' --install
# Bad input files.
expect 1 out "^Input check file could not be read: No such file or directory \($work/missing.txt\)$" \
  --check-inputs "$work/missing.txt"
expect 1 out "^Input check file could not be read: Is a directory \($work/folder\)$" --check-inputs "$work/folder"
expect 1 out "^Input check file could not be read: the file is not UTF-8 text" --check-inputs "$work/latin1.txt"
if [[ ! -r "$work/locked.txt" ]]; then  # root reads it anyway
  expect 1 out "^Input check file could not be read: Permission denied" --check-inputs "$work/locked.txt"
fi
expect 1 out "holds no input checks" --check-inputs "$work/empty.txt"
expect 1 out '^line 2 has no tab between the typed text and the expected text: no tab$' \
  --check-inputs "$work/notab.txt"

# A reader that goes away early (a pager closed) does not leave the data folder behind.
for _ in $(seq 2000); do printf 'hello\thello\n'; done >"$work/many.txt"
"$norvanta" --check-inputs "$work/many.txt" </dev/null | head -n1 >/dev/null
[[ -z "$(ls -A "$TMPDIR")" ]] || fail "a closed output left $(ls -A "$TMPDIR") behind"
rm -rf "${TMPDIR:?}"/*

# A self-test stopped by a signal removes its data folder and ends as the signal ends it.
# (Not SIGINT: a shell starts background jobs with it ignored.)
for signal in TERM HUP; do
  "$norvanta" --self-test >/dev/null 2>&1 </dev/null &
  pid=$!
  # Up to a minute: a loaded machine takes long to load the dictionaries before the folder appears.
  for _ in $(seq 1200); do [[ -n "$(ls -A "$TMPDIR")" ]] && break; sleep 0.05; done
  [[ -n "$(ls -A "$TMPDIR")" ]] || fail "no data folder under $TMPDIR while the self-test runs"
  kill -"$signal" "$pid"
  { wait "$pid"; } 2>/dev/null
  status=$?
  want=$((128 + $(kill -l "$signal")))
  [[ $status -eq $want ]] || fail "self-test stopped by SIG$signal ended $status, want $want"
  [[ -z "$(ls -A "$TMPDIR")" ]] || fail "SIG$signal left $(ls -A "$TMPDIR") behind"
  rm -rf "${TMPDIR:?}"/*
done
exit "$failures"
