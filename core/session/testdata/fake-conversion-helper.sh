#!/bin/sh
# A stand-in for the conversion helper: speaks its line protocol, answering from files in
# the profile folder (its only argument) and writing each request to "requests.log".
#   mode        "noready" (first line is not READY), "exit127", "silent" (never replies),
#               "held" (says READY only once a file "go" exists: until then it never answers)
#   reply       the reply to every convert request (one line; absent: an empty line)
#   learn-reply the reply to learn requests (absent: OK)
#   crash       when present, the helper exits at the next request without a reply
dir="$1"
echo start >> "$dir/starts"
mode=$(cat "$dir/mode" 2>/dev/null)
case "$mode" in
  noready) echo "HELLO"; exit 3 ;;
  exit127) exit 127 ;;
  held) while [ ! -f "$dir/go" ]; do sleep 0.02; done ;;
esac
echo READY
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$dir/requests.log"
  if [ -f "$dir/crash" ]; then exit 1; fi
  if [ "$mode" = silent ]; then continue; fi
  case "$line" in
    C*) if [ -f "$dir/reply" ]; then cat "$dir/reply"; echo; else echo; fi ;;
    L*) if [ -f "$dir/learn-reply" ]; then cat "$dir/learn-reply"; echo; else echo OK; fi ;;
    S) echo SAVED ;;
    Q) exit 0 ;;
  esac
done
