#!/usr/bin/env python3
"""wayland_probe.py [--also PID]... NAME WARMUP SECONDS PROGRAM [ARGS...]

Runs a Wayland client that prints its rate as vortigrid-wayland --print-fps does (one line a
second, "...: R frames per second (N frames)", N the schedule steps taken so far) on the
compositor in WAYLAND_DISPLAY, and measures it: after WARMUP seconds, over SECONDS more, between
the arrival of two such lines, the steps it took (the difference of their counts), the frames it
drew (each line's rate over the time since the line before it), its CPU and that of the helper
processes (--also: the compositor, which composites every frame), and its peak resident memory.
Prints one record:
  NAME process=... seconds=... steps=... steps_per_second=... frames=... fps=...
  cpu_ms_per_step=... cpu_ms_per_frame=... cores_busy=... helpers_cpu_ms_per_frame=...
  peak_rss_kib=...
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from x11_probe import peak_rss_kib, ticks

RATE_LINE = re.compile(r".*: ([0-9.]+) frames per second \(([0-9]+) frames\)")


def main(argv):
    helpers = []
    while len(argv) >= 2 and argv[0] == "--also":
        helpers.append(int(argv[1]))
        argv = argv[2:]
    if len(argv) < 4:
        sys.exit(__doc__)
    name, warmup, seconds, program = argv[0], float(argv[1]), float(argv[2]), argv[3:]
    arrivals = []  # (time the line was seen, rate, steps)
    with tempfile.NamedTemporaryFile(mode="w+") as err:
        seen = 0

        def watch(until):
            """Reads the new lines as they come, noting when each was seen, until UNTIL()."""
            nonlocal seen
            while not until():
                with open(err.name) as lines:
                    new = lines.read().splitlines()[seen:]
                now = time.monotonic()
                for line in new:
                    match = RATE_LINE.match(line)
                    if match:
                        arrivals.append((now, float(match.group(1)), int(match.group(2))))
                seen += len(new)
                if process.poll() is not None:
                    sys.exit(f"bench: {name} ended early with {process.returncode}")
                time.sleep(0.005)

        process = subprocess.Popen(program + ["--print-fps"], stderr=err)
        began = time.monotonic()
        watch(lambda: time.monotonic() - began >= warmup and arrivals)
        first = len(arrivals) - 1
        cpu0 = ticks(process.pid)
        helpers0 = sum(ticks(pid) for pid in helpers)
        start = time.monotonic()
        watch(lambda: time.monotonic() - start >= seconds and len(arrivals) > first + 1)
        cpu1 = ticks(process.pid)
        helpers1 = sum(ticks(pid) for pid in helpers)
        rss = peak_rss_kib(process.pid)
        process.send_signal(signal.SIGTERM)
        status = process.wait()
        if status != 0:
            print(f"bench: {name} ended with {status}", file=sys.stderr)
    window = arrivals[first:]
    measured = window[-1][0] - window[0][0]
    steps = window[-1][2] - window[0][2]
    frames = sum(rate * (now - before[0]) for before, (now, rate, _) in zip(window, window[1:]))
    hz = os.sysconf("SC_CLK_TCK")
    cpu, helpers_cpu = cpu1 - cpu0, helpers1 - helpers0
    print(
        f"{name} process={os.path.basename(program[0])} seconds={measured:.2f} steps={steps}"
        f" steps_per_second={steps / measured:.3f} frames={frames:.0f} fps={frames / measured:.3f}"
        f" cpu_ms_per_step={cpu * 1000 / hz / steps:.4f}"
        f" cpu_ms_per_frame={cpu * 1000 / hz / frames:.4f} cores_busy={cpu / hz / measured:.3f}"
        f" helpers_cpu_ms_per_frame={helpers_cpu * 1000 / hz / frames:.4f} peak_rss_kib={rss}",
        flush=True,
    )
    time.sleep(1)


if __name__ == "__main__":
    main(sys.argv[1:])
