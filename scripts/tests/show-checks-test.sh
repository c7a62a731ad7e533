#!/usr/bin/env bash
# The lines scripts/run prints for the samples: the real program's report over the committed
# samples, turned by scripts/show-checks, gives one "typed → committed" line per sample in file
# order, then the summary; a made-up report shows the form of a miss.
# usage: show-checks-test.sh NORVANTA
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
samples="$top/samples/inputs.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=1
}

"$1" --check-inputs "$samples" | "$top/scripts/show-checks" "$samples" >"$work/shown"
status="${PIPESTATUS[0]}"
[[ $status -le 1 ]] || fail "norvanta --check-inputs ended $status"
grep -v '^#' "$samples" | grep -v '^$' | cut -f1 >"$work/typed"
n="$(wc -l <"$work/typed")"
[[ "$(wc -l <"$work/shown")" -eq $((n + 1)) ]] || fail "$(wc -l <"$work/shown") lines for $n samples"
line=0
while IFS= read -r typed; do
  line=$((line + 1))
  shown="$(sed -n "${line}p" "$work/shown")"
  expected="$(grep -m1 -F -- "$typed"$'\t' "$samples" | cut -f2-)"
  case "$shown" in
    "  ok    $typed → $expected") ;;
    "  miss  $typed → "*"   (expected $expected)") ;;
    *) fail "line $line: '$shown' is not the line of '$typed'" ;;
  esac
done <"$work/typed"
tail -n1 "$work/shown" | grep -Eq '^[0-9]+/[0-9]+ input checks passed$' || fail "no summary at the end"

# The form of a miss and of lines that are not verdicts.
printf 'a b\tA B\nc\tC\n' >"$work/made.txt"
printf 'PASS a b\nFAIL c\nexpected: C; actual: see\nline 3 has no tab\n1/2 input checks passed\n' |
  "$top/scripts/show-checks" "$work/made.txt" >"$work/made"
printf '  ok    a b → A B\n  miss  c → see   (expected C)\nline 3 has no tab\n1/2 input checks passed\n' >"$work/want"
diff "$work/want" "$work/made" || fail "made-up report"
exit "$failures"
