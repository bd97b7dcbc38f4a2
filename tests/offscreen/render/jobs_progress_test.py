#!/usr/bin/env python3
"""vortigrid-render's GIFs drawn by several workers, and its progress line, run as a user runs them.

    jobs_progress_test.py RENDERER [unittest arguments]

The expected digests are those of the files the renderer wrote before its frames were drawn on
several workers, one worker drawing and encoding every frame in turn.
"""
import hashlib
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

RENDERER = None

# Seeds, ranges and steps with the SHA-256 of the GIF written for them: the first frames, a cycle
# boundary of seed 1 (its first cycle is 132600 frames), the largest seed, a single frame, a range
# that is no whole number of steps.
CASES = [
    (["--seed", "879", "--frames", "3:11", "--size", "96x72"],
     "1e2e9fe4ce23a6ef15f05b5b157be77b6f0f57b5e0ec45a3ee9d53b65b325207"),
    (["--seed", "1", "--frames", "132590:132620", "--step", "3", "--size", "64x48"],
     "15391025dd7bc64ea1bbac4998275d663071e7c02aa4a77865f28c41cd4b9dc1"),
    (["--seed", "4294967295", "--frames", "1:40", "--step", "1", "--size", "120x90"],
     "f0d68b911b060e9e1a1b4d2c03f9fefcff5bb4cfe4c796ca1f637764b39c7547"),
    (["--seed", "0", "--frames", "250:250", "--step", "7", "--size", "80x60"],
     "de9d4f1c676fbf2cb8a40b26f995dd5cf455f64cf6084730e39bf37ac8366b88"),
    (["--seed", "7", "--frames", "5:30", "--step", "4", "--size", "100x40"],
     "f0e4f6726ce56c9ddeb994eb31486622a991a0e5b27110139c2d40669185dcc4"),
]

# Long enough for several redraws of the progress line (a quarter of a second apart) on two
# cores: 2 x 10^7 steps to the first frame, then 200 frames.
LONG_GIF = ["--seed", "3", "--frames", "20000001:20000400", "--size", "320x240", "--jobs", "2"]
LONG_SEEK = ["--seed", "3", "--frame", "20000000", "--size", "32x24"]


def on_terminal(args, limit=60):
    """Runs the renderer with standard error on a pseudo-terminal: exit code, what the terminal
    received, standard output."""
    controller, terminal = pty.openpty()
    child = subprocess.Popen([RENDERER] + args, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=terminal)
    os.close(terminal)
    received = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([controller], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # the child has ended and closed its side
            break
        if not chunk:
            break
        received += chunk
    os.close(controller)
    out = child.stdout.read()
    child.stdout.close()
    return child.wait(timeout=limit), received.decode(), out


def on_pipes(args):
    done = subprocess.run([RENDERER] + args, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60)
    return done.returncode, done.stderr.decode(), done.stdout


def visible_end(text):
    """What the terminal shows on its last line once the carriage returns have done their work."""
    last = text.split("\n")[-1] if not text.endswith("\n") else ""
    shown = ""
    for part in last.split("\r"):
        shown = part + shown[len(part):]
    return shown


class Jobs(unittest.TestCase):
    def test_every_worker_count_writes_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, "out.gif")
            for args, expected in CASES:
                # None: the default, the cores this process may use; 64, more workers than the
                # 40 frames of the case that has the most.
                for jobs in (["--jobs", "1"], None, ["--jobs", "3"], ["--jobs", "64"]):
                    if jobs == ["--jobs", "64"] and "1:40" not in args:
                        continue
                    with self.subTest(args=" ".join(args), jobs=jobs):
                        code, err, _ = on_pipes(args + (jobs or []) + ["-o", output])
                        self.assertEqual(code, 0, err)
                        with open(output, "rb") as gif:
                            digest = hashlib.sha256(gif.read()).hexdigest()
                        self.assertEqual(digest, expected)


class Progress(unittest.TestCase):
    def test_a_terminal_sees_the_line_redrawn_and_cleared_a_pipe_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, "long.gif")
            code, shown, out = on_terminal(LONG_GIF + ["-o", output])
            self.assertEqual(code, 0, shown)
            self.assertEqual(out, b"")
            self.assertNotIn("\n", shown, "the line is redrawn in place, never a new line")
            self.assertEqual(visible_end(shown).strip(), "", "the line is cleared at the end")
            lines = [line for line in shown.split("\r") if line.strip()]
            steps = [re.fullmatch(r"vortigrid-render: (\d+) of 20000000 frames stepped \(\d+%\)",
                                  line) for line in lines]
            frames = [re.fullmatch(r"vortigrid-render: (\d+) of 200 frames, ([\d.]+) frames a "
                                   r"second, (\d+ s|\d+ min \d+ s) left", line.rstrip())
                      for line in lines]
            self.assertTrue(all(s or f for s, f in zip(steps, frames)), lines)
            stepped = [int(s.group(1)) for s in steps if s]
            drawn = [int(f.group(1)) for f in frames if f]
            self.assertTrue(stepped and drawn, lines)
            self.assertEqual(stepped, sorted(stepped))
            self.assertEqual(drawn, sorted(drawn))
            # A redraw may fall on the last step itself: the count reaches the total at most.
            self.assertTrue(all(0 <= n <= 20000000 for n in stepped), stepped)
            self.assertTrue(all(0 < n <= 200 for n in drawn), drawn)
            # Redrawn at most four times a second: the whole run is far longer than one redraw.
            self.assertLessEqual(len(lines), 4 * 60)

            with open(output, "rb") as gif:
                terminal_bytes = gif.read()
            code, err, out = on_pipes(LONG_GIF + ["-o", output])
            self.assertEqual((code, err, out), (0, "", b""))
            with open(output, "rb") as gif:
                self.assertEqual(gif.read(), terminal_bytes)

            quiet = LONG_GIF[:3] + ["20000001:20000010", "--size", "32x24", "--quiet"]
            code, shown, _ = on_terminal(quiet + ["-o", output])
            self.assertEqual((code, shown), (0, ""))

    def test_a_seek_shows_its_steps_and_a_failure_stays_one_line(self):
        with tempfile.TemporaryDirectory() as folder:
            code, shown, _ = on_terminal(LONG_SEEK + ["-o", os.path.join(folder, "far.png")])
            self.assertEqual(code, 0, shown)
            self.assertRegex(shown, r"\rvortigrid-render: \d+ of 19999999 frames stepped")
            self.assertEqual(visible_end(shown).strip(), "")
            # The picture is complete before the rename onto a folder fails.
            taken = os.path.join(folder, "taken")
            os.mkdir(taken)
            code, shown, _ = on_terminal(LONG_SEEK + ["-o", taken])
            self.assertEqual(code, 1, shown)
            self.assertIn("frames stepped", shown)
            # Nothing of the progress line left beside the error.
            self.assertRegex(visible_end(shown.rstrip("\r\n")),
                             r"^vortigrid-render: cannot write \S*taken: Is a directory *$")
            self.assertEqual(shown.count("\n"), 1, repr(shown))
            self.assertEqual(sorted(os.listdir(folder)), ["far.png", "taken"])


class Stop(unittest.TestCase):
    def test_a_stopped_gif_leaves_no_file_and_ends_by_its_signal(self):
        for stop in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=stop.name), tempfile.TemporaryDirectory() as folder:
                child = subprocess.Popen(
                    [RENDERER] + LONG_GIF + ["-o", os.path.join(folder, "long.gif")],
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                # The partial GIF beside its final name shows that the run is under way.
                end = time.monotonic() + 30
                while not os.listdir(folder) and time.monotonic() < end:
                    time.sleep(0.01)
                self.assertEqual(len(os.listdir(folder)), 1)
                child.send_signal(stop)
                _, err = child.communicate(timeout=30)
                self.assertEqual(child.returncode, -stop, err)
                self.assertEqual(err, b"")
                self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    RENDERER = sys.argv.pop(1)
    unittest.main()
