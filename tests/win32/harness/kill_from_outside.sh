#!/usr/bin/env bash
# kill_from_outside.sh WINE_RUN PROGRAM: runs PROGRAM's hanging case through WINE_RUN and, once the
# program runs, kills its process from outside, as a person or a stuck-test sweep would.
set -uo pipefail
tag="KilledFromOutside$$"
"$1" "$2" "--gtest_filter=Subject.Hangs:$tag" &
runner=$!
program=""
for _ in $(seq 300); do
  # The Windows program's own process, not the wrapper that started it: behind Wine's start.exe
  # its command line starts with the drive letter, on the 64-bit loader with its Unix path.
  program=$(pgrep -f "^([A-Z]:|/).*gtest_filter=Subject\.Hangs:$tag" | head -n 1)
  [ -n "$program" ] && break
  sleep 0.1
done
[ -n "$program" ] || { echo "the program never started" >&2; kill "$runner"; exit 0; }
sleep 0.5
kill -9 "$program"
wait "$runner"
