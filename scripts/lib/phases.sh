# The phases of scripts/test: each runs a command, keeps the wall and CPU time, shows a line at
# least every NORVANTA_HEARTBEAT_SECONDS (default 50) while the command is silent, and counts what
# passed and failed; phase_summary prints one line of all phases and then "N passed, M failed".
# Sourced, not run.

phase_results=()
phase_passed=0
phase_failed=0
phase_logs="$(mktemp -d)"
trap 'rm -rf "$phase_logs"' EXIT

# Sets cpu to the CPU seconds of this shell's finished children so far ("times" must run in
# this shell itself: in a pipe or a command substitution it reports a fresh subshell's).
cpu_seconds() {
  local f u s
  f="$(mktemp)"
  times >"$f"
  { read -r _ _; read -r u s; } <"$f"
  rm -f "$f"
  cpu="$(awk -v u="$u" -v s="$s" 'BEGIN { split(u, a, "m"); split(s, b, "m"); printf "%d", a[1] * 60 + a[2] + b[1] * 60 + b[2] }')"
}

# Copies its input through and says "still running" whenever no line came for a while, so a long
# quiet step (the system dictionary, a self-test under the sanitizers) does not look like a hang.
heartbeat() {
  local name="$1" start line
  start="$(date +%s)"
  while true; do
    if IFS= read -r -t "${NORVANTA_HEARTBEAT_SECONDS:-50}" line; then
      printf '%s\n' "$line"
    elif [[ $? -gt 128 ]]; then
      [[ -n "$line" ]] && printf '%s\n' "$line"
      echo "   ... $name still running ($(($(date +%s) - start)) s)"
    else
      [[ -n "$line" ]] && printf '%s\n' "$line"
      break
    fi
  done
}

# What a phase's output says it ran: sets passed, failed and note. KIND is build (one step that
# works or not), ctest (CTest's summary), checks (scripts/known-failures: PASS lines, unexpected
# failures, known failures) or fuzz (scripts/fuzz --smoke: one run per target).
count_phase() {
  local kind="$1" log="$2" status="$3" summary
  passed=0 failed=0 note=""
  case "$kind" in
    build) if [[ $status -eq 0 ]]; then note="built"; else failed=1; note="build failed"; fi ;;
    ctest)
      summary="$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)"
      if [[ -n "$summary" ]]; then
        failed="${summary%% *}"
        passed=$((${summary##* } - failed))
      fi
      ;;
    checks)
      passed="$(grep -c '^PASS ' "$log" || true)"
      failed="$(grep -c '^UNEXPECTED FAILURE: ' "$log" || true)"
      local known
      known="$(grep -c '^known failure: ' "$log" || true)"
      [[ $known -gt 0 ]] && note="$known known"
      ;;
    fuzz)
      passed="$(grep -c '^== fuzz ' "$log" || true)"
      [[ $status -ne 0 && $passed -gt 0 ]] && passed=$((passed - 1))
      ;;
  esac
  # A failing command whose output shows no failure (a crash, a missing summary) is one failure.
  if [[ $status -ne 0 && $failed -eq 0 ]]; then failed=1; fi
}

# phase KIND NAME COMMAND...: runs the command, prints its wall time and the CPU time (user+sys)
# of everything it started, so a slow CI run shows where the time went, and records its counts.
# Returns the command's status.
phase() {
  local kind="$1" name="$2" start=$SECONDS before status
  shift 2
  cpu_seconds; before=$cpu
  set +e
  "$@" 2>&1 | heartbeat "$name" | tee "$phase_logs/$name.log"
  status="${PIPESTATUS[0]}"
  set -e
  cpu_seconds
  count_phase "$kind" "$phase_logs/$name.log" "$status"
  echo "== phase $name: wall $((SECONDS - start)) s, cpu $((cpu - before)) s"
  if [[ $kind == build ]]; then
    phase_results+=("$name $note")
  else
    phase_results+=("$name $passed passed, $failed failed${note:+ ($note)}")
    phase_passed=$((phase_passed + passed))
  fi
  phase_failed=$((phase_failed + failed))
  return "$status"
}

# One line of every phase, then the totals; returns 1 when anything failed.
phase_summary() {
  local line="" r
  for r in "${phase_results[@]}"; do line="${line:+$line; }$r"; done
  echo "== summary: $line"
  echo "$phase_passed passed, $phase_failed failed"
  [[ $phase_failed -eq 0 ]]
}
