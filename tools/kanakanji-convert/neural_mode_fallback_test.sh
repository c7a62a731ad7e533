#!/usr/bin/env bash
# With a build that cannot load a model, switching the model-assisted conversion on must leave the
# application's candidate lists as they are: every reading of every held-out phrase set goes through
# the converter with the mode off and on (a model file present but unloadable), and the two outputs
# must be byte for byte the same.
# usage: neural_mode_fallback_test.sh KANAKANJI_CONVERT PHRASE_SET_FOLDER
set -uo pipefail
convert="$1"
folder="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" VASTREL_DATA_DIR="$work/data"
mkdir -p "$TMPDIR" "$HOME" "$XDG_RUNTIME_DIR"
: >"$work/model.gguf"
failures=0
sets=0
for set in "$folder"/*heldout*.tsv; do
  [ -e "$set" ] || continue
  sets=$((sets + 1))
  name="$(basename "$set" .tsv)"
  if ! "$convert" --requests <"$set" >"$work/off" 2>"$work/off.err"; then
    echo "FAILED: $name: the plain run failed: $(cat "$work/off.err")"
    failures=1
    continue
  fi
  if ! "$convert" --requests --neural-model "$work/model.gguf" <"$set" >"$work/on" 2>"$work/on.err"; then
    echo "FAILED: $name: the run with the neural mode failed: $(cat "$work/on.err")"
    failures=1
    continue
  fi
  # The mode was on and asked for the model, which did not load.
  if ! grep -q "^neural mode: load file://.*model.gguf    " "$work/on.err"; then
    echo "FAILED: $name: no failed model load reported: $(cat "$work/on.err")"
    failures=1
  fi
  readings=$(grep -c . "$set")
  lists=$(grep -c '^main' "$work/off")
  if [ "$lists" -ne "$readings" ]; then
    echo "FAILED: $name: $lists result blocks for $readings readings"
    failures=1
  fi
  if cmp -s "$work/off" "$work/on"; then
    echo "$name: $readings readings, lists identical ($(md5sum <"$work/on" | cut -d' ' -f1))"
  else
    echo "FAILED: $name: the lists differ with the neural mode on:"
    diff "$work/off" "$work/on" | head -20
    failures=1
  fi
done
if [ "$sets" -eq 0 ]; then
  echo "FAILED: no held-out phrase set in $folder"
  failures=1
fi
exit "$failures"
