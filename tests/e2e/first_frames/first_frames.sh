#!/usr/bin/env bash
# first_frames.sh WINE_RUN PROGRAM RECORDER EXPECTED SCRATCH
# Starts the real program full screen once per frozen clock in EXPECTED, with the recording
# opengl32.dll beside a copy of it, and compares the colour and angles it passed to OpenGL in the
# frames EXPECTED lists with those there, bit for bit. The recorder closes the saver after the
# last frame wanted, as a dismissal would.
set -uo pipefail
wine_run=$1 program=$2 recorder=$3 expected=$4 scratch=$5
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$program" "$scratch/vortigrid.scr"
cp "$recorder" "$scratch/opengl32.dll"
last_frame=$(sed -nE 's/^frame ([0-9]+) .*/\1/p' "$expected" | sort -n | tail -n 1)
windows_path() { local path; path=$(realpath "$1"); echo "Z:${path//\//\\}"; }

status=0
while read -r _ seed _ clock; do
  log="$scratch/frames-$seed.log"
  : >"$log"
  # Wine's own opengl32 would win over a native one beside the program unless told otherwise.
  if ! VORTIGRID_STANDIN_LOG=$(windows_path "$log") VORTIGRID_RECORD_FRAMES=$last_frame \
       VORTIGRID_FROZEN_CLOCK=$clock WINEDLLOVERRIDES="opengl32=n;mscoree=;mshtml=" \
       timeout 50 "$wine_run" "$scratch/vortigrid.scr" /s; then
    echo "seed $seed: the program did not end normally after $last_frame frames"
    status=1
  fi
  # The frames EXPECTED names, from this seed's block of it.
  want=$(awk -v seed="$seed" '$1 == "seed" { on = ($2 == seed) } on && $1 == "frame"' "$expected")
  frames=$(awk '{ print $2 }' <<<"$want" | paste -sd '|')
  got=$(tr -d '\r' <"$log" | grep -E "^frame ($frames) ")
  if ! difference=$(diff <(echo "$want") <(echo "$got")); then
    echo "seed $seed (clock $clock): what the program passed to OpenGL differs (< expected, > recorded):"
    echo "$difference"
    status=1
  fi
done < <(grep '^seed ' "$expected")
[ $status -eq 0 ] && echo "every recorded frame equals the reference bit for bit"
exit $status
