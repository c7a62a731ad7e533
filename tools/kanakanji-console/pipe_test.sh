#!/usr/bin/env bash
# Pipes a short session into the console over the bundle's dictionary, checks the candidates, the
# dump it writes and that replaying the dump prints the same, and that dumps never replace a file
# that is not a dump (typed) or any file at all (replayed).
set -uo pipefail
console="$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export VASTREL_DATA_DIR="$work/data" LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$work" || exit 1
fail() { echo "FAIL: $1"; shift; for f in "$@"; do echo "--- $f"; cat "$f"; done; exit 1; }

printf 'きょうはいいてんき\n:0\n:s\n:dump out.txt\n:q\n' | "$console" --memory "$work/m1" >first.txt 2>first.err \
  || fail "the console exited $?" first.txt first.err
grep -Eq '^  [0-9]+ 今日は' first.txt || fail "no 今日は… among the candidates" first.txt
grep -q '^message: Submit 今日は' first.txt || fail ":0 did not commit 今日は…" first.txt
grep -qx 'message: saved' first.txt || fail ":s did not save" first.txt
[ -f out.txt ] || fail ":dump wrote no out.txt" first.txt
[ "$(head -n 1 out.txt)" = ":cfg displayTopN=9" ] || fail "the dump does not begin with the settings" out.txt
[ "$(tail -n 3 out.txt)" = "$(printf 'きょうはいいてんき\n:0\n:s')" ] || fail "the dump does not end with the requests" out.txt

# The replay (with a fresh learning memory, as the first run had) prints the same for the requests.
"$console" --memory "$work/m2" --replay out.txt </dev/null >replay.txt 2>replay.err || fail "the replay exited $?" replay.txt replay.err
section() { awk '/^> きょうはいいてんき$/ {on = 1} /^> :dump/ {on = 0} on' "$1"; }
[ -n "$(section first.txt)" ] || fail "no section to compare" first.txt
[ "$(section first.txt)" = "$(section replay.txt)" ] || fail "the replay printed otherwise" first.txt replay.txt

# A typed dump leaves a file that is not a dump alone and says so; a replayed one writes nothing.
printf 'my notes\n' >notes.txt
printf 'か\n:dump notes.txt\n' | "$console" --memory "$work/m1" >typed.txt 2>&1
grep -q '^error: Failed to dump command history to .*notes.txt: the file exists and is not a command history dump' typed.txt \
  || fail "a typed dump over notes.txt was not refused" typed.txt
printf 'か\n:dump notes.txt\n:dump new.txt\n' >commands.txt
"$console" --memory "$work/m1" --replay commands.txt </dev/null >replayed.txt 2>&1
[ "$(grep -c '^skipped: a replayed file does not write dumps' replayed.txt)" = 2 ] || fail "replayed dumps ran" replayed.txt
[ "$(cat notes.txt)" = "my notes" ] || fail "notes.txt was replaced" notes.txt
[ ! -e new.txt ] || fail "a replayed dump wrote new.txt"

# ":tc" scores with the n-gram files given (the stand-in model reads none of their bytes); without a
# language model it says what is missing.
for suffix in _c_abc _u_abx _u_xbc _r_xbx; do printf x >"lm$suffix.marisa"; done
printf 'きょう\n:tc 3\n' | "$console" --memory "$work/m1" --ngram "$work/lm" >tc.txt 2>&1
grep -A1 '^typo corrections:$' tc.txt | grep -q '^  キョウ ' || fail ":tc gave no correction list led by the input" tc.txt
printf 'きょう\n:tc\n:ip\n' | "$console" --memory "$work/m1" >none.txt 2>&1
grep -q '^typo corrections: none (no language model' none.txt || fail ":tc without a model" none.txt
grep -q '^prediction: none' none.txt || fail ":ip without a model" none.txt

# A bad user-dictionary file stops the start with its reason and stays as it was.
printf '[{"word":"x"}]' >words.json
if "$console" --user-dictionary words.json </dev/null >bad.txt 2>&1; then fail "a bad word file was accepted" bad.txt; fi
grep -q 'Failed to decode user dictionary file at words.json: element 0 has no "reading"' bad.txt || fail "no reason" bad.txt
[ "$(cat words.json)" = '[{"word":"x"}]' ] || fail "words.json changed"
echo "PASS"
