#!/usr/bin/env bash
# Table test of scripts/known-failures against a fake check command.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '# why b fails\nb\n' >"$work/list.txt"
cat >"$work/fake" <<'FAKE'
#!/usr/bin/env bash
# Prints its arguments as lines, then a summary; exits with $STATUS (default 1).
for line in "$@"; do printf '%s\n' "$line"; done
echo "checks done"
exit "${STATUS:-1}"
FAKE
chmod +x "$work/fake"
failures=0
# expected status | expected output line (empty: any) | STATUS | list | summary | check lines...
check() {
  local want="$1" line="$2" status="$3" list="$4" summary="$5"
  shift 5
  local out got
  out="$(STATUS="$status" "$top/scripts/known-failures" "$list" "$summary" -- "$work/fake" "$@" 2>&1)"
  got=$?
  if [[ $got -ne $want ]] || { [[ -n "$line" ]] && ! grep -qxF -- "$line" <<<"$out"; }; then
    echo "FAILED: want $want and '$line', got $got for: $*"
    echo "$out" | sed 's/^/  | /'
    failures=1
  fi
}
check 0 "known failure: b" 1 "$work/list.txt" 'done$' "PASS a" "FAIL b"
check 0 "known failure: b" 1 "$work/list.txt" 'done$' "PASS a" "FAIL b  "    # trailing spaces
check 1 "UNEXPECTED FAILURE: c" 1 "$work/list.txt" 'done$' "FAIL b" "FAIL c"
check 0 "now passes (remove it from $work/list.txt): b" 0 "$work/list.txt" 'done$' "PASS a" "PASS b"
check 1 "known-failures: $work/fake ended with status 139" 139 "$work/list.txt" 'done$' "PASS a"
check 1 "known-failures: no summary line" 0 "$work/list.txt" '^never$' "PASS a"
check 1 "known-failures: cannot read $work/none.txt" 0 "$work/none.txt" 'done$' "PASS a"
# Without "--" and a command the script only says how it is used.
"$top/scripts/known-failures" "$work/list.txt" 'done$' "$work/fake" >/dev/null 2>&1
[[ $? -eq 2 ]] || { echo "FAILED: a call without -- is not refused"; failures=1; }
exit "$failures"
