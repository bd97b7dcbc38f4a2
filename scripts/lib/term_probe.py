#!/usr/bin/env python3
"""term_probe.py SAVER FLOOR DOC: the terminal saver against its floor on pseudo-terminals read as
fast as they are written, at 80 x 24 and 240 x 67, in 24-bit and 256 colours; the table goes into
DOC between its terminal results markers.

Each run starts the program on a pty of its own (its own session and controlling terminal), reads
everything it writes, and after a warm-up counts, for the measured seconds: bytes; pictures
(each starts where a cursor move goes back up the screen: within a picture the cells are written
top to bottom); and the program's CPU, user and system, from /proc/PID/schedstat. Runs alternate saver, floor,
saver, floor...; the table has medians and the median of the pairs' ratios.

Knobs: TERM_PAIRS (default 3), TERM_SECONDS (measured seconds a run, default 5), TERM_WARMUP
(seconds, default 1), TERM_COMMAND (what the document says measured it).
"""
import datetime
import fcntl
import os
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

BEGIN = "<!-- scripts/bench: terminal results begin -->"
END = "<!-- scripts/bench: terminal results end -->"
CASES = [("80x24", "24-bit", 80, 24, "truecolor"), ("80x24", "256 colours", 80, 24, ""),
         ("240x67", "24-bit", 240, 67, "truecolor"), ("240x67", "256 colours", 240, 67, "")]
MOVE = re.compile(rb"\x1b\[(\d+);(\d+)H")


def cpu_seconds(pid):
    """Time on a CPU, user and system, in nanoseconds as the scheduler counts it (the clock
    ticks of /proc/PID/stat are 10 ms, too coarse for a third of a millisecond a picture)."""
    with open("/proc/%d/schedstat" % pid) as stat:
        return int(stat.read().split()[0]) / 1e9


def run(program, columns, rows, colour_term, warmup, seconds):
    controller, terminal = os.openpty()
    fcntl.ioctl(controller, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    environment = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    environment.pop("COLORTERM", None)
    if colour_term:
        environment["COLORTERM"] = colour_term
    child = subprocess.Popen([program, "--seed", "879"], stdin=terminal, stdout=terminal,
                             stderr=terminal, preexec_fn=own_terminal, env=environment)
    os.close(terminal)
    start = time.monotonic()
    measuring = False
    total = pictures = 0
    last = (0, 0)
    tail = b""
    cpu_start = 0.0
    while True:
        now = time.monotonic()
        if not measuring and now >= start + warmup:
            measuring, cpu_start, measured_from = True, cpu_seconds(child.pid), now
            total = pictures = 0
        if measuring and now >= measured_from + seconds:
            break
        ready, _, _ = select.select([controller], [], [], 0.1)
        if not ready:
            continue
        chunk = os.read(controller, 1 << 20)
        total += len(chunk)
        text = tail + chunk
        for move in MOVE.finditer(text):
            at = (int(move.group(1)), int(move.group(2)))
            if at < last:
                pictures += 1
            last = at
        tail = text[-16:]
    elapsed = time.monotonic() - measured_from
    cpu = cpu_seconds(child.pid) - cpu_start
    child.send_signal(signal.SIGTERM)
    while True:  # let it write its restore
        ready, _, _ = select.select([controller], [], [], 1)
        try:
            if not ready or not os.read(controller, 1 << 20):
                break
        except OSError:
            break
    child.wait(10)
    os.close(controller)
    return {"fps": pictures / elapsed, "bytes_per_s": total / elapsed,
            "bytes_per_frame": total / max(1, pictures), "cpu_ms": 1000 * cpu / max(1, pictures)}


def main(saver, floor, doc):
    pairs = int(os.environ.get("TERM_PAIRS", "3"))
    seconds = float(os.environ.get("TERM_SECONDS", "5"))
    warmup = float(os.environ.get("TERM_WARMUP", "1"))
    rows = []
    for size, colours, columns, lines, colour_term in CASES:
        runs = {"saver": [], "floor": []}
        for _ in range(pairs):
            for name, program in (("saver", saver), ("floor", floor)):
                runs[name].append(run(program, columns, lines, colour_term, warmup, seconds))
        print(size, colours, runs, file=sys.stderr)
        for key, label, digits in (("fps", "pictures written per second", 1),
                                   ("bytes_per_s", "bytes written per second (KB)", 1),
                                   ("bytes_per_frame", "bytes per picture (KB)", 1),
                                   ("cpu_ms", "CPU per written picture, user + system (ms)", 3)):
            divisor = 1000 if key.startswith("bytes") else 1
            saver_value = statistics.median(r[key] for r in runs["saver"]) / divisor
            floor_value = statistics.median(r[key] for r in runs["floor"]) / divisor
            ratios = [s[key] / f[key] for s, f in zip(runs["saver"], runs["floor"]) if f[key]]
            rows.append("| %s, %s | %s | %.*f | %.*f | %.3f | %.3f to %.3f |" % (
                size, colours, label, digits, saver_value, digits, floor_value,
                statistics.median(ratios), min(ratios), max(ratios)))
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    command = os.environ.get("TERM_COMMAND", "scripts/bench --term-only")
    lines = [
        "Measured %s by `%s` on cores %s." % (when, command, os.environ.get("BENCH_CPUS", "all")),
        "",
        "`vortigrid-term --seed 879` against its floor (`bench/term_floor.cpp`: the same program, but",
        "every picture written whole, each cell with its own colour escape), each on a pseudo-terminal",
        "of its own read as fast as it is written (`TERM=xterm-256color`, a UTF-8 locale: braille;",
        "`COLORTERM=truecolor` for 24-bit). Runs alternated, %d pairs of %g s after %g s of warm-up;" % (
            pairs, seconds, warmup),
        "medians, and the median of the pairs' ratios beside their range.",
        "",
        "| terminal | measure | vortigrid-term | its floor | saver / floor | pairs range |",
        "| --- | --- | ---: | ---: | ---: | ---: |",
    ] + rows
    with open(doc) as text:
        content = text.read()
    if BEGIN not in content:
        content += "\n## The terminal saver\n\n%s\n%s\n" % (BEGIN, END)
    head, rest = content.split(BEGIN, 1)
    _, after = rest.split(END, 1)
    with open(doc, "w") as out:
        out.write(head + BEGIN + "\n" + "\n".join(lines) + "\n" + END + after)
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
