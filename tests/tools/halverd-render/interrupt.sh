#!/usr/bin/env bash
# interrupt.sh RENDER DIR SIGNAL: starts a long render into DIR, waits until its temporary
# file is there, sends SIGNAL and prints the status the render ended with.
set -u
# Job control, so that the render in the background keeps SIGINT rather than ignoring it.
set -m
cd "$2"
"$1" --seconds 3000 long.wav >/dev/null 2>&1 &
pid=$!
for ((i = 0; i < 1000; ++i)); do
  partial=(.halverd-render-*)
  [ -e "${partial[0]}" ] && break
  sleep 0.01
done
if [ ! -e "${partial[0]}" ]; then
  kill -KILL "$pid"
  echo "no temporary file appeared"
  exit 1
fi
sleep 0.2  # well into the render
kill -"$3" "$pid"
wait "$pid"
echo "status $?"
