#!/usr/bin/env bash
# hack_soak.sh HACK SECONDS INTERVAL: runs the screen hack as a daemon would (-root, on the X
# server in DISPLAY) for SECONDS, sampling every INTERVAL seconds the frames it has drawn, its
# resident memory, open descriptors and threads; then stops it with SIGTERM as a daemon does.
# Prints "report: " lines for scripts/soak and ends with PASS or FAIL lines; exits 1 on a failure:
# frames that stop coming, own memory or descriptors that grow, or an unclean end.
set -uo pipefail
# shellcheck source=../../../scripts/lib/common.sh
. "$(dirname "$0")/../../../scripts/lib/common.sh"
hack=$1
seconds=$2
interval=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

screen=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p' | head -n 1)
echo "report: screen ${screen:-unknown} on display $DISPLAY"
"$hack" -root -fps 2>"$work/stderr" &
pid=$!
echo "report: ran $hack -root -fps for $seconds s, sampled every $interval s"

frames_now() { sed -n 's/.*(\([0-9]*\) frames).*/\1/p' "$work/stderr" | tail -n 1; }
status_field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$pid/status"; }
sample() {
  local t=$1 fds rate
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  rate=$(sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p' "$work/stderr" | tail -n 1)
  echo "report: sample t=$t frames=$(frames_now) fps=${rate:-0} rss_kb=$(status_field VmRSS)" \
       "anon_kb=$(status_field RssAnon) fds=$fds threads=$(status_field Threads)"
}

failed=0
start=$(date +%s)
sleep 5  # the first frames settle (Mesa compiles its shaders) before the first sample
sample 5 | tee -a "$work/samples"
for ((t = 5 + interval; ; t += interval)); do
  [ "$t" -lt "$seconds" ] || t=$seconds  # the last sample at the very end
  sleep $((start + t - $(date +%s)))
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL the hack ended by itself after about $t s: $(tail -n 1 "$work/stderr")"
    failed=1
    break
  fi
  sample "$t" | tee -a "$work/samples"
  [ "$t" -lt "$seconds" ] || break
done

stopped=$(date +%s%N)
kill -TERM "$pid" 2>/dev/null
wait "$pid"
code=$?
took_ms=$(( ($(date +%s%N) - stopped) / 1000000 ))
echo "report: ended with $code, $took_ms ms after SIGTERM"
[ "$code" -eq 0 ] || { echo "FAIL exit code $code after SIGTERM"; failed=1; }

# Frames keep coming: every interval adds frames.
previous=-1
while read -r frames; do
  if [ "$frames" -le "$previous" ]; then echo "FAIL no new frames between two samples"; failed=1; fi
  previous=$frames
done < <(field frames <"$work/samples")
# Memory is judged from the second sample on: in the first interval Mesa and the C library still
# take what they keep for good (about 2 MiB at 1920 x 1080).
first_anon=$(field anon_kb <"$work/samples" | sed -n '2p')
last_anon=$(field anon_kb <"$work/samples" | tail -n 1)
first_fds=$(field fds <"$work/samples" | head -n 1)
last_fds=$(field fds <"$work/samples" | tail -n 1)
# A leak of a frame's worth would grow by megabytes over the run; allow 2 MiB of drift.
if [ $((last_anon - first_anon)) -gt 2048 ]; then
  echo "FAIL own memory grew from $first_anon kB (second sample) to $last_anon kB"
  failed=1
fi
[ "$first_fds" = "$last_fds" ] || { echo "FAIL descriptors went from $first_fds to $last_fds"; failed=1; }
[ "$failed" = 0 ] && echo "PASS frames kept coming, own memory within 2 MiB of the second sample, descriptors flat," \
  "SIGTERM ended it with 0"
exit $failed
