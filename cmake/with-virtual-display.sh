#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, as xvfb-run does, except that Xvfb
# picks a free display number itself (-displayfd): programs started at the same time, by
# one test run or by several, never share a display or fight over one.
# Usage: with-virtual-display.sh command [args...]
set -euo pipefail
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

: >"$dir/server"
: >"$dir/client"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server takes every cookie of its file, whatever display the entry names.
xauth -q -f "$dir/server" add :0 . "$cookie"
mkfifo "$dir/display"
Xvfb -displayfd 3 -auth "$dir/server" -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
if ! read -r -t 30 number <"$dir/display" || [ -z "$number" ]; then
  cat "$dir/xvfb.log" >&2
  echo "with-virtual-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=:$number XAUTHORITY=$dir/client
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
status=0
"$@" || status=$?
exit "$status"
