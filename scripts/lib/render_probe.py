#!/usr/bin/env python3
"""render_probe.py NAME [KEY=VALUE]... -- PROGRAM [ARGS...]

Runs a program once, to its end, with standard output and error kept apart from the caller's
(they go to the log), and prints one record of what the run cost:
  NAME KEY=VALUE... us=WALL cpu_ms=USER+SYSTEM peak_rss_kib=PEAK
A run that fails prints its standard error and exits 1.
"""
import os
import subprocess
import sys
import time


def main(argv):
    if "--" not in argv or argv.index("--") < 1 or argv.index("--") == len(argv) - 1:
        sys.exit(__doc__)
    split = argv.index("--")
    name, fields, command = argv[0], argv[1:split], argv[split + 1:]
    began = time.monotonic_ns()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall_us = (time.monotonic_ns() - began) // 1000
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.stderr.write(err.decode(errors="replace"))
        sys.exit(f"render_probe: {' '.join(command)} ended with {child.returncode}")
    cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000
    # ru_maxrss is in KiB on Linux.
    print(" ".join([name] + fields + [f"us={wall_us}", f"cpu_ms={cpu_ms:.1f}",
                                      f"peak_rss_kib={usage.ru_maxrss}"]))


if __name__ == "__main__":
    main(sys.argv[1:])
