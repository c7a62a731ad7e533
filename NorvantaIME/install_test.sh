#!/usr/bin/env bash
# A real install: the built bundle copies itself into a temporary folder, registers its input
# source and writes its login service there, and the installed copy's self-test passes. Home,
# configuration, data and runtime folders are temporary ones, and no session bus is reachable,
# so the machine's real user is never touched.
# usage: install_test.sh NORVANTA SELF_TEST_SCRIPT
set -uo pipefail
norvanta="$1"
self_test="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" VASTREL_DATA_DIR="$work/data" TMPDIR="$work/tmp"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
failures=0
fail() {
  echo "FAILED: $*"
  failures=1
}

destination="$work/Applications/Norvanta.app"
for round in first again; do
  "$norvanta" --install "$destination" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [[ $status -eq 0 ]] || { fail "--install ($round) ended $status"; sed 's/^/  err | /' "$work/err"; }
done
[[ -x "$destination/Contents/MacOS/norvanta" ]] || fail "no program in the installed bundle"
[[ -z "$(ls -A "$work/Applications" | grep -v '^Norvanta.app$')" ]] || fail "left $(ls -A "$work/Applications")"
unit="$XDG_CONFIG_HOME/systemd/user/jp.co.kelmo.Norvanta.launcher.service"
grep -qxF "ExecStart=\"$destination/Contents/MacOS/norvanta\"" "$unit" || fail "service unit does not start the installed program"
grep -qF "\"Bundle Path\": \"$destination\"" "$XDG_CONFIG_HOME/text-input-sources.json" ||
  fail "the input source is not registered"

"$self_test" "$destination/Contents/MacOS" >"$work/self-test" 2>&1 || {
  fail "the installed bundle's self-test failed"
  tail -20 "$work/self-test"
}

"$norvanta" --uninstall-agent >/dev/null 2>&1 </dev/null || fail "--uninstall-agent did not end with 0"
[[ ! -e "$unit" ]] || fail "--uninstall-agent left the service unit"
exit "$failures"
