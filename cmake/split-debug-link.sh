#!/bin/sh
# Link launcher of the bundle's programs and library: links, then moves the debug information out
# of the output into DEBUG_DIR/NAME.debug (found by build id: gdb -iex 'set debug-file-directory
# DEBUG_DIR'), so the bundle carries only what runs.
# usage: split-debug-link.sh DEBUG_DIR LINK-COMMAND...
set -eu
debug_dir="$1"
shift
"$@"
output=""
previous=""
for argument in "$@"; do
  [ "$previous" = "-o" ] && output="$argument"
  previous="$argument"
done
[ -n "$output" ] || exit 0
name="$(basename "$output")"
mkdir -p "$debug_dir"
objcopy --only-keep-debug --compress-debug-sections "$output" "$debug_dir/$name.debug"
objcopy --strip-debug --add-gnu-debuglink="$debug_dir/$name.debug" "$output"
id="$(readelf -n "$output" | sed -n 's/^ *Build ID: *//p')"
if [ -n "$id" ]; then
  rest="${id#??}"
  mkdir -p "$debug_dir/.build-id/${id%"$rest"}"
  ln -sf "../../$name.debug" "$debug_dir/.build-id/${id%"$rest"}/$rest.debug"
fi
