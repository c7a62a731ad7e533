#!/usr/bin/env bash
# scripts/test's phases over fake commands: the counts of each kind of phase, the heartbeat of a
# quiet phase, and the two closing lines with the status.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  sed 's/^/  | /' "$work/out"
  failures=1
}

# run SCRIPT: runs the phase lines in a shell that sourced the library; output in $work/out.
run() {
  NORVANTA_HEARTBEAT_SECONDS=1 bash -c "set -euo pipefail; source '$top/scripts/lib/phases.sh'; $1" >"$work/out" 2>&1
}

run '
  phase build build true
  phase ctest tests printf "1/3 Test #1: a ... Passed\n\n67%% tests passed, 1 tests failed out of 3\n" || true
  phase checks self-test printf "PASS a\nPASS b\nFAIL c\nknown failure: c\n" || true
  phase fuzz fuzz-smoke printf "== fuzz one (3s)\n== fuzz two (3s)\n" || true
  phase_summary'
status=$?
[[ $status -eq 1 ]] || fail "a failed test left status $status"
[[ "$(tail -n1 "$work/out")" == "6 passed, 1 failed" ]] || fail "last line"
grep -qxF "== summary: build built; tests 2 passed, 1 failed; self-test 2 passed, 0 failed (1 known); fuzz-smoke 2 passed, 0 failed" \
  "$work/out" || fail "summary line"
grep -q '^== phase tests: wall [0-9]* s, cpu [0-9]* s$' "$work/out" || fail "no time line"

# All passing: status 0. A crash without a failure line counts as one failure.
run 'phase ctest tests printf "100%% tests passed, 0 tests failed out of 4\n"; phase_summary'
[[ $? -eq 0 && "$(tail -n1 "$work/out")" == "4 passed, 0 failed" ]] || fail "all passing"
run 'phase checks self-test sh -c "echo PASS a; exit 139" || true; phase_summary'
[[ $? -eq 1 && "$(tail -n1 "$work/out")" == "1 passed, 1 failed" ]] || fail "crash"
# A failed build counts as a failure and says so.
run 'phase build build false || { phase_summary; exit 1; }'
[[ $? -eq 1 ]] && grep -qxF "== summary: build build failed" "$work/out" && [[ "$(tail -n1 "$work/out")" == "0 passed, 1 failed" ]] ||
  fail "failed build"

# A quiet phase says it is still running; its own lines come through in order.
run 'phase build quiet sh -c "echo first; sleep 2.5; echo last"; phase_summary'
grep -q '^   \.\.\. quiet still running ([0-9]* s)$' "$work/out" || fail "no heartbeat"
[[ "$(grep -n -e '^first$' -e '^last$' "$work/out" | cut -d: -f2 | tr '\n' ' ')" == "first last " ]] || fail "lines out of order"
exit "$failures"
