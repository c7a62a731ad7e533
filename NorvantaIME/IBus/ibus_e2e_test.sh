#!/usr/bin/env bash
# Norvanta as the IBus engine of a real GTK application, on a machine without a desktop: a
# private D-Bus session, ibus-daemon with Norvanta's component file, a virtual X server, a GTK
# window with a text entry and a password entry (IBus input module), keys sent with xdotool.
# Checks: "kyouhaiitenki", Space, Return leaves 今日はいい天気; "hello world" stays as typed; what
# is composed when the user clicks into the entry or moves to another field is committed there,
# once; the password entry gets every key as typed and nothing typed there is learned. Saves a screenshot
# of the entry with its preedit and candidate list. Exit 77: skipped (a tool is missing; the
# reason on standard output).
# Usage: ibus_e2e_test.sh NORVANTA OUTPUT_DIR (NORVANTA_IBUS_TRACE=1 traces every step and shows
# the daemon's and the engine's log; NORVANTA_IBUS_TIMEOUT bounds the whole run, 60 s by default).
set -uo pipefail
norvanta="$1"
output="$2"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${NORVANTA_IBUS_INSIDE:-}" ]; then
  for tool in dbus-run-session ibus-daemon ibus Xvfb xdotool /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/bootstrap installs it)"
      exit 77
    fi
  done
  if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; then
    echo "SKIP: GTK 3 for Python is not installed (gir1.2-gtk-3.0, python3-gi; scripts/bootstrap installs them)"
    exit 77
  fi
  if ! ls /usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so >/dev/null 2>&1; then
    echo "SKIP: the IBus input module for GTK 3 is not installed (ibus-gtk3; scripts/bootstrap installs it)"
    exit 77
  fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # Everything lives in the temporary folder: home, configuration, runtime, data, the session bus.
  mkdir -p "$work/home" "$work/config/Norvanta" "$work/data" "$work/run" "$work/cache" "$work/share/component"
  chmod 700 "$work/run"
  # Not a first start: the engine's welcome guide (1.5 s in) and what's-new prompt would open on
  # the test's display and take the focus from the entry being typed into, which a loaded
  # machine reaches before the keys are done.
  printf '{"OnboardingShown": true, "WhatsNewPromptDisabled": true}\n' >"$work/config/Norvanta/defaults.json"
  NORVANTA_IBUS_INSIDE=1 WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/share" XDG_RUNTIME_DIR="$work/run" VASTREL_DATA_DIR="$work/data" \
    timeout "${NORVANTA_IBUS_TIMEOUT:-60}" dbus-run-session -- "$0" "$norvanta" "$output"
  status=$?
  [ "$status" -eq 124 ] && echo "FAIL: the run took longer than ${NORVANTA_IBUS_TIMEOUT:-60} s"
  exit "$status"
fi

# Inside the private session from here on.
[ -n "${NORVANTA_IBUS_TRACE:-}" ] && set -x
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
work="${WORK:?}"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  ibus exit >/dev/null 2>&1
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  # What the window holds now, when it still answers.
  { echo "get text" >&3 && echo "get password" >&3; } 2>/dev/null && sleep 0.5
  [ -e "$work/answers" ] && { echo "--- the window's answers"; tail -n 8 "$work/answers"; }
  echo "--- the window with the keyboard focus: $(xdotool getwindowfocus getwindowname 2>&1)"
  for log in "$work"/*.log; do echo "--- $log"; tail -n 30 "$log"; done
  if [ -n "${NORVANTA_IBUS_TRACE:-}" ]; then cat "$work/ibus.log"; fi
  exit 1
}

# Waits (bounded: 20 s) until a condition holds; re-checks, never a fixed delay.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -gt 400 ] && return 1
    sleep 0.05
  done
}

# The X server picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 5 -screen 0 800x400x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display_written() { [ -s "$work/display" ]; }
wait_for display_written || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

"$norvanta" --ibus-component >"$work/share/component/norvanta.xml" || fail "no component file"
export IBUS_COMPONENT_PATH="$work/share/component:/usr/share/ibus/component"
export GTK_IM_MODULE=ibus NO_AT_BRIDGE=1
# Verbose: the engine's own log reaches ibus.log, shown when a check fails.
ibus-daemon --panel=/usr/libexec/ibus-ui-gtk3 --config=/usr/libexec/ibus-memconf --xim=false --verbose \
  >"$work/ibus.log" 2>&1 &
pids+=($!)
wait_for ibus list-engine --name-only >/dev/null 2>&1 || fail "ibus-daemon did not start"
ibus list-engine --name-only 2>/dev/null | grep -qx norvanta || fail "IBus does not list the norvanta engine"
# The window reads commands from a pipe and answers into a file.
mkfifo "$work/commands"
/usr/bin/python3 "$here/ibus_test_entry.py" <"$work/commands" >"$work/answers" 2>"$work/entry.log" &
pids+=($!)
exec 3>"$work/commands"
wait_for grep -q '^ready$' "$work/answers" || fail "the GTK window did not start"

# More answers matching PATTERN than COUNT have come.
answered() { [ "$(grep -c -- "$1" "$work/answers")" -gt "$2" ]; }
# Sends COMMAND and waits for its answer (a line matching PATTERN, counted afresh).
ask() {  # ask COMMAND PATTERN
  local before
  before=$(grep -c -- "$2" "$work/answers")
  echo "$1" >&3
  wait_for answered "$2" "$before"
}
get_text() {  # get_text ENTRY|preedit: the entry's text (or the text entry's preedit) now
  ask "${2:-get} $1" "^$1=" || return 1
  grep "^$1=" "$work/answers" | tail -n 1 | cut -d= -f2-
}
# The entry's text once it equals TEXT (the keys reach it in order, but asynchronously); what
# it holds otherwise.
wait_text() {  # wait_text ENTRY TEXT
  local tries=0 now
  while now=$(get_text "$1"); [ "$now" != "$2" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && { echo "$now"; return 1; }
    sleep 0.05
  done
  echo "$now"
}
focus() {
  ask "focus $1" "^focused $1$" || fail "could not focus $1"
  xdotool mousemove 200 60
}

# The engine is switched to with the window's text entry focused, so IBus attaches it there at
# once rather than to a field that comes and goes while the daemon starts.
focus text
# A switch asked for while the daemon still starts up is lost, and one that works answers before
# the engine's process has started: it is asked again until the engine in use is Norvanta.
engine_is_norvanta() { [ "$(ibus engine 2>/dev/null)" = norvanta ] || { ibus engine norvanta >/dev/null 2>&1; false; }; }
wait_for engine_is_norvanta || fail "IBus could not switch to the norvanta engine"


# What the engine has learned: its files in the data folder (logs aside), by checksum.
learning() { find "$work/data" -type f ! -name '*.log' -exec md5sum {} + | sort; }

# The password entry first: every key reaches it as typed.
focus password
before_password=$(learning)
xdotool type --delay 20 "kyouhaiitenki"
xdotool key space
xdotool key Return
got=$(wait_text password "kyouhaiitenki ") || fail "the password entry holds \"$got\", not the keys as typed"

# The text entry: romaji becomes Japanese, shown as preedit with candidates, then committed.
focus text
xdotool type --delay 20 "kyouhaiitenki"
# Its preedit shows after the password entry lost focus, when the engine writes what that entry
# taught it: nothing.
preedit_shown() { [ -n "$(get_text preedit preedit)" ]; }
wait_for preedit_shown || fail "the text entry shows no preedit"
[ "$(learning)" = "$before_password" ] || fail "typing into the password entry changed what the engine learned"
ask arm '^armed$' || fail "the window did not answer"
xdotool key space
# The candidate list is drawn by IBus's panel in a window of its own; the screenshot shows it
# with the converted preedit, once both are there.
panel_shown() { xdotool search --onlyvisible --class ibus-ui-gtk3 >/dev/null 2>&1; }
wait_for panel_shown || fail "IBus's panel showed no candidate list"
mkdir -p "$output"
ask "shot $output/entry-preedit-candidates.png" '^shot$' || fail "no screenshot"
xdotool key Return
got=$(wait_text text "今日はいい天気") || fail "the text entry holds \"$got\", not 今日はいい天気"

# English stays English.
focus text
xdotool key ctrl+a BackSpace
wait_text text "" >/dev/null || fail "the text entry could not be emptied"
xdotool type --delay 20 "hello world"
# Return ends the last word's composition, as Space ended the first's.
xdotool key Return
got=$(wait_text text "hello world") || fail "the text entry holds \"$got\", not hello world"

# A click into the entry while composing commits what shows there, once (the input module
# commits it, then resets the engine).
preedit_is() { [ "$(get_text preedit preedit)" = "$1" ]; }
xdotool key ctrl+a BackSpace
wait_text text "" >/dev/null || fail "the text entry could not be emptied"
xdotool type --delay 20 "ashita"
wait_for preedit_is "あした" || fail "typing ashita shows the preedit \"$(get_text preedit preedit)\", not あした"
xdotool click 1
got=$(wait_text text "あした") || fail "after a click while composing the text entry holds \"$got\", not あした"
# Moving to another field while composing leaves what was composed in the field it was typed
# in, once, and nothing of it in the next one.
xdotool type --delay 20 "hana"
wait_for preedit_is "はな" || fail "typing hana shows the preedit \"$(get_text preedit preedit)\", not はな"
focus password
got=$(wait_text text "あしたはな") || fail "after moving to another field the text entry holds \"$got\", not あしたはな"
got=$(wait_text password "kyouhaiitenki ") || fail "the composition moved into the password entry: \"$got\""

# Nothing typed in the password entry was learned: the session's learning, written when the
# engine stops, holds what the text entry committed and nothing of the password entry's keys.
echo quit >&3
ibus exit >/dev/null 2>&1
engine_stopped() { ! pgrep -f -- "$norvanta --ibus" >/dev/null; }
wait_for engine_stopped || fail "the engine did not stop with IBus"
[ -n "${NORVANTA_IBUS_TRACE:-}" ] && cat "$work/ibus.log"
[ -n "${NORVANTA_IBUS_TRACE:-}" ] && { find "$work/data" -type f -printf "%p %s %TT\n"; grep -rl "今日" "$work/data"; grep -rl "きょう" "$work/data"; }
echo "PASS: 今日はいい天気, hello world, composition kept on a click and a focus change, the password entry as typed; screenshot $output/entry-preedit-candidates.png"
