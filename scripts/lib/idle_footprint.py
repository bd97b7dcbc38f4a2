#!/usr/bin/env python3
"""idle_footprint.py SHOWINGS PROGRAM [ARGS...]

The idle daemon's footprint while it waits hidden: runs PROGRAM --idle 1 (ARGS after it) on the
compositor in WAYLAND_DISPLAY (a headless sway, whose seat gets keys from wtype), reads its
resident memory, anonymous memory and threads from /proc/PID/status once it has connected and
waits for its first showing, then lets it show and hides it with a key SHOWINGS times, and reads
them again half a second after the last hiding. Its own protocol trace (WAYLAND_DEBUG) says when
a showing has drawn and when it has gone. Prints two records:
  before process=... rss_kib=... anon_kib=... threads=...
  after showings=SHOWINGS process=... rss_kib=... anon_kib=... threads=...
"""
import os
import subprocess
import sys
import tempfile
import time

SHOWN = "zwlr_layer_shell_v1@"  # ...get_layer_surface(...): a showing's surface
DRAWN = ".attach("                # a buffer on it: EGL and the driver at work
HIDDEN = ".destroy()"


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as text:
        for line in text:
            key, _, value = line.partition(":")
            fields[key] = value.split()[0] if value.split() else ""
    return (f"process={fields['Name']} rss_kib={fields['VmRSS']} anon_kib={fields['RssAnon']}"
            f" threads={fields['Threads']}")


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    showings, program = int(argv[0]), argv[1:]
    env = dict(os.environ, WAYLAND_DEBUG="client")
    with tempfile.TemporaryFile(mode="w+") as trace:
        process = subprocess.Popen([program[0], "--idle", "1"] + program[1:], stderr=trace,
                                   env=env)
        counts = {"shown": 0, "drawn": 0, "hidden": 0}
        read = 0

        def wait(what, count, limit=20):
            nonlocal read
            end = time.monotonic() + limit
            while counts[what] < count:
                if process.poll() is not None:
                    sys.exit(f"bench: the idle daemon ended with {process.returncode}")
                if time.monotonic() > end:
                    sys.exit(f"bench: no {what} {count} from the idle daemon")
                trace.seek(read)
                text = trace.read()
                cut = text.rfind("\n") + 1
                read += len(text[:cut].encode())
                for line in text[:cut].splitlines():
                    if " -> " not in line:
                        continue
                    if SHOWN in line and "get_layer_surface" in line:
                        counts["shown"] += 1
                    elif DRAWN in line and counts["drawn"] < counts["shown"]:
                        counts["drawn"] += 1
                    elif "zwlr_layer_surface_v1@" in line and HIDDEN in line:
                        counts["hidden"] += 1
                time.sleep(0.01)

        # Connected: its registry asked for, its first showing a second of idle away.
        time.sleep(0.5)
        print("before", status(process.pid), flush=True)
        for showing in range(1, showings + 1):
            wait("drawn", showing)
            subprocess.run(["wtype", "-s", "50", "a"], check=True)
            wait("hidden", showing)
        time.sleep(0.5)
        print(f"after showings={showings}", status(process.pid), flush=True)
        process.terminate()
        process.wait(10)


if __name__ == "__main__":
    main(sys.argv[1:])
