#!/usr/bin/env python3
"""x11_probe.py [--also PID]... NAME WARMUP SECONDS PROGRAM [ARGS...]

Runs a Linux screen hack as a daemon would (PROGRAM ARGS -root -fps) and measures it: after
WARMUP seconds, over SECONDS more, its frames (from its own -fps lines, which give exact frame
counts and intervals), its CPU and that of the helper processes (--also: the X server), and its
peak resident memory. Prints one record:
  NAME process=... seconds=... frames=... fps=... cpu_ms_per_frame=... cores_busy=...
  helpers_cpu_ms_per_frame=... peak_rss_kib=...
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

FPS_LINE = re.compile(r".*: ([0-9.]+) frames per second \(([0-9]+) frames\)")


def ticks(pid):
    """User and system CPU of a process, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        # The fields after the command name, which is in brackets and may hold spaces.
        rest = stat.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return line.split()[1]
    return ""


def main(argv):
    helpers = []
    while len(argv) >= 2 and argv[0] == "--also":
        helpers.append(int(argv[1]))
        argv = argv[2:]
    if len(argv) < 4:
        sys.exit(__doc__)
    name, warmup, seconds, program = argv[0], float(argv[1]), float(argv[2]), argv[3:]
    with tempfile.NamedTemporaryFile(mode="w+") as err:

        def line_count():
            with open(err.name) as lines:
                return sum(1 for _ in lines)

        def next_line():
            """Waits for the next -fps line; returns the count of lines then."""
            have = line_count()
            while line_count() <= have:
                time.sleep(0.01)
            return line_count()

        process = subprocess.Popen(program + ["-root", "-fps"], stderr=err)
        time.sleep(warmup)
        first_line = next_line()
        cpu0 = ticks(process.pid)
        helpers0 = sum(ticks(pid) for pid in helpers)
        time.sleep(seconds)
        last_line = next_line()
        cpu1 = ticks(process.pid)
        helpers1 = sum(ticks(pid) for pid in helpers)
        rss = peak_rss_kib(process.pid)
        process.send_signal(signal.SIGTERM)
        status = process.wait()
        if status != 0:
            print(f"bench: {name} ended with {status}", file=sys.stderr)
        with open(err.name) as lines:
            lines = lines.read().splitlines()
    # Frames between the two lines, over the time those lines' own intervals add up to.
    first = FPS_LINE.match(lines[first_line - 1])
    previous = first_frames = int(first.group(2)) if first else 0
    measured = 0.0
    for line in lines[first_line:last_line]:
        match = FPS_LINE.match(line)
        if match:
            rate, frames = float(match.group(1)), int(match.group(2))
            measured += (frames - previous) / rate
            previous = frames
    frames = previous - first_frames
    hz = os.sysconf("SC_CLK_TCK")
    cpu, helpers_cpu = cpu1 - cpu0, helpers1 - helpers0
    print(
        f"{name} process={os.path.basename(program[0])} seconds={measured:.2f} frames={frames}"
        f" fps={frames / measured:.3f} cpu_ms_per_frame={cpu * 1000 / hz / frames:.4f}"
        f" cores_busy={cpu / hz / measured:.3f}"
        f" helpers_cpu_ms_per_frame={helpers_cpu * 1000 / hz / frames:.4f} peak_rss_kib={rss}",
        flush=True,
    )
    time.sleep(1)


if __name__ == "__main__":
    main(sys.argv[1:])
