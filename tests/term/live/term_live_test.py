#!/usr/bin/env python3
"""vortigrid-term in real terminals, as a user runs it: in a tmux pane of a server of the test's
own, as a nested tmux's lock-command, as GNU screen's blanker, on a pseudo-terminal read slowly,
and in xterm on the X server the test runs on.

    term_live_test.py PROGRAM [unittest arguments]
"""
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

PROGRAM = None
BRAILLE = re.compile("[\u2801-\u28ff]")
ENVIRONMENT = {"COLORTERM": "truecolor", "LC_ALL": "C.UTF-8"}


def wait_for(condition, limit=15, what="the condition"):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def braille_count(text):
    return len(BRAILLE.findall(text))


class Tmux:
    """A tmux server of the test's own, on a socket in a temporary folder, with one pane."""

    def __init__(self, folder, name, width=80, height=24, command=None, config=""):
        self.socket = os.path.join(folder, name)
        self.config = os.path.join(folder, name + ".conf")
        with open(self.config, "w") as out:
            out.write("set -g default-terminal tmux-256color\nset -g status off\n" + config)
        environment = []
        for key, value in ENVIRONMENT.items():
            environment += ["-e", key + "=" + value]
        self.run("new-session", "-d", "-x", str(width), "-y", str(height), *environment, command or "bash --norc --noprofile")
        if not command:
            # bash takes no prompt from the environment: one set here, the same for every user.
            wait_for(lambda: self.capture().strip(), what="the shell")
            self.type("PS1='$ '; clear")
            wait_for(lambda: self.lines()[0] == "$", what="the shell's prompt")

    def run(self, *args):
        # The server starts with the first command's environment: the program is on its path, as
        # the recipes name it.
        path = os.path.dirname(PROGRAM) + ":" + os.environ["PATH"]
        return subprocess.run(["tmux", "-S", self.socket, "-f", self.config] + list(args),
                              check=True, capture_output=True, text=True,
                              env=dict(os.environ, PATH=path)).stdout

    def capture(self, escapes=False):
        return self.run("capture-pane", "-p", *(["-e"] if escapes else []))

    def lines(self):
        return [line.rstrip() for line in self.capture().split("\n")]

    def send(self, *keys):
        self.run("send-keys", *keys)

    def type(self, line):
        self.run("send-keys", "-l", line)
        self.run("send-keys", "Enter")

    def shell_pid(self):
        return int(self.run("display-message", "-p", "#{pane_pid}").strip())

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


def still_text(args, columns, rows, environment):
    """The still's characters, row by row, as the pipe gives them."""
    out = subprocess.run([PROGRAM] + args + ["--size", "%dx%d" % (columns, rows)],
                         env=dict(os.environ, **environment), check=True,
                         capture_output=True).stdout.decode()
    return [re.sub("\x1b\\[[0-9;]*m", "", line).rstrip() for line in out.split("\n")[:rows]]


class TmuxPane(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tmux = Tmux(self.folder.name, "pane")
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.tmux.close)

    def start(self, args, term=None, lattice=None):
        """Runs the program from the pane's shell, the terminal's modes and the shell's
        descriptors' flags noted before and after; returns the pane's lines before."""
        self.tmux.type("printf 'before %s\\n' marker; clear; echo kept line")
        wait_for(lambda: "kept line" in self.tmux.lines(), what="the shell")
        before = self.tmux.lines()
        state = "stty -g; grep flags /proc/$$/fdinfo/0 /proc/$$/fdinfo/1"
        saved = os.path.join(self.folder.name, "state")
        script = os.path.join(self.folder.name, "go")
        with open(script, "w") as out:
            out.write("(%s) >%s.1; %s%s %s; echo exit=$?; (%s) >%s.2\n" %
                      (state, saved, "TERM=%s " % term if term else "", PROGRAM, " ".join(args),
                       state, saved))
        if os.path.exists(saved + ".2"):
            os.remove(saved + ".2")
        # Sourced, so that the program is the shell's own child.
        self.tmux.type(". " + script)
        wait_for(lattice or (lambda: braille_count(self.tmux.capture()) > 500), what="the lattice")
        return before

    def check_restored(self, before):
        wait_for(lambda: "exit=0" in self.tmux.lines(), what="the end with 0")
        time.sleep(0.3)
        after = self.tmux.lines()
        # The pane as before, then the command's end, and an empty prompt: no byte of the key
        # reached the shell.
        self.assertEqual(after[0], before[0])
        self.assertEqual(after[1], "$ . " + os.path.join(self.folder.name, "go"))
        self.assertEqual(after[2:], ["exit=0", "$"] + [""] * (len(after) - 4), after[:6])
        self.assertEqual(braille_count("\n".join(after)), 0)
        self.check_state()

    def check_state(self):
        """The modes and the shell's descriptors' flags after are those before."""
        saved = os.path.join(self.folder.name, "state")

        def state(n):
            try:
                with open("%s.%d" % (saved, n)) as f:
                    text = f.read()
            except OSError:
                return None
            return text if text.count("\n") == 3 else None
        self.assertEqual(wait_for(lambda: state(1), what="the state before"),
                         wait_for(lambda: state(2), what="the state after"))

    def program_pid(self):
        return wait_for(lambda: children(self.tmux.shell_pid()), what="the program")[0]

    def test_the_still_shows_as_piped_and_an_arrow_key_ends_it(self):
        args = ["--seed", "3", "--frame", "40"]
        before = self.start(args)
        shown = self.tmux.lines()[:24]
        expected = still_text(args, 80, 24, dict(ENVIRONMENT, TERM="tmux-256color"))
        self.assertEqual(shown, expected)
        # 24-bit colour inside tmux, as COLORTERM says.
        self.assertRegex(self.tmux.capture(escapes=True), "\x1b\\[38;2;0;255;0m")
        # An arrow (three bytes) and, in the same write, more keys than one read takes: none of
        # them reaches the shell.
        self.tmux.send("Up", "x" * 600)
        self.check_restored(before)

    def test_on_the_console_cells_are_drawn_and_the_screen_cleared_at_the_end(self):
        # The console's terminfo entry has no alternate screen and 8 colours: green backgrounds.
        self.start(["--seed", "3"], term="linux",
                   lattice=lambda: self.tmux.capture(escapes=True).count("\x1b[42m") > 20)
        self.assertEqual(braille_count(self.tmux.capture()), 0)
        self.tmux.send("q")
        wait_for(lambda: "exit=0" in self.tmux.lines(), what="the end with 0")
        # Cleared: the lines from before are gone with the picture.
        lines = self.tmux.lines()
        self.assertEqual(lines[0], "exit=0", lines[:3])
        self.assertNotIn("\x1b[4", self.tmux.capture(escapes=True))
        self.check_state()

    def test_a_click_ends_it_on_its_release(self):
        before = self.start(["--seed", "4"])
        # A press alone (SGR mouse report) does not end it; its release does.
        pid = self.program_pid()
        self.tmux.send("-l", "\x1b[<0;10;5M")
        time.sleep(0.5)
        self.assertTrue(alive(pid))
        self.tmux.send("-l", "\x1b[<0;10;5m")
        self.check_restored(before)

    def test_signals_end_it_and_put_the_terminal_back(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                before = self.start(["--seed", "5"])
                os.kill(self.program_pid(), number)
                self.check_restored(before)
                self.tmux.type("clear")

    def test_a_stop_puts_the_terminal_back_bg_leaves_it_and_fg_draws_again(self):
        self.start(["--seed", "6"])
        pid = self.program_pid()
        os.kill(pid, signal.SIGTSTP)
        wait_for(lambda: any("Stopped" in line for line in self.tmux.lines()), what="the stop")
        self.assertEqual(braille_count(self.tmux.capture()), 0)
        # Continued in the background it leaves the terminal to the shell.
        self.tmux.type("bg")
        wait_for(lambda: any(line.endswith("&") for line in self.tmux.lines()), what="bg")
        time.sleep(0.5)
        self.assertEqual(braille_count(self.tmux.capture()), 0)
        self.tmux.type("fg")
        wait_for(lambda: braille_count(self.tmux.capture()) > 500, what="the lattice again")
        self.tmux.send("q")
        wait_for(lambda: not alive(pid), what="the end")
        # bash drops the rest of a stopped job's list: the state after is taken by hand.
        saved = os.path.join(self.folder.name, "state")
        self.tmux.type("(stty -g; grep flags /proc/$$/fdinfo/0 /proc/$$/fdinfo/1) >%s.2" % saved)
        self.check_state()

    def test_a_resize_refits_the_picture(self):
        before = self.start(["--seed", "7"])

        def fills(columns, rows):
            lines = self.tmux.lines()
            return (len(lines) >= rows and braille_count("\n".join(lines)) > columns * rows // 2
                    and max(len(line) for line in lines) > columns - 3)
        self.tmux.run("resize-window", "-x", "130", "-y", "40")
        wait_for(lambda: fills(130, 40), what="the picture at 130x40")
        self.tmux.run("resize-window", "-x", "60", "-y", "15")
        wait_for(lambda: fills(60, 15) and len(self.tmux.lines()) <= 16, what="the picture at 60x15")
        self.tmux.send("q")
        wait_for(lambda: "exit=0" in self.tmux.lines(), what="the end with 0")
        del before


class NestedTmux(unittest.TestCase):
    """tmux's lock-command runs in the client's own terminal: an outer pane holds the client."""

    def test_lock_command_shows_the_lattice_until_a_key(self):
        with tempfile.TemporaryDirectory() as folder:
            inner_socket = os.path.join(folder, "inner")
            inner_config = os.path.join(folder, "inner.conf")
            with open(inner_config, "w") as out:
                out.write("set -g status off\nset -g lock-command vortigrid-term\n")
            outer = Tmux(folder, "outer", command="tmux -S %s -f %s new-session 'bash --norc'" %
                         (inner_socket, inner_config))
            inner = ["tmux", "-S", inner_socket]
            try:
                wait_for(lambda: subprocess.run(inner + ["has-session"],
                                                capture_output=True).returncode == 0,
                         what="the inner server")
                subprocess.run(inner + ["send-keys", "-l", "echo inner session"], check=True)
                subprocess.run(inner + ["send-keys", "Enter"], check=True)
                wait_for(lambda: "inner session" in outer.lines(), what="the inner session")
                shown = outer.lines()
                for lock in ("lock-client", "lock-after-time"):
                    with self.subTest(lock=lock):
                        if lock == "lock-client":
                            client = subprocess.run(inner + ["list-clients", "-F", "#{client_name}"],
                                                    check=True, capture_output=True,
                                                    text=True).stdout.split()[0]
                            subprocess.run(inner + ["lock-client", "-t", client], check=True)
                        else:
                            subprocess.run(inner + ["set", "-g", "lock-after-time", "1"], check=True)
                            # The time counts from the last input (C-g: readline shows nothing).
                            outer.send("C-g")
                        wait_for(lambda: braille_count(outer.capture()) > 500, what="the lattice")
                        if lock == "lock-after-time":
                            subprocess.run(inner + ["set", "-g", "lock-after-time", "0"], check=True)
                        outer.send("x")
                        wait_for(lambda: outer.lines() == shown, what="the inner session again")
            finally:
                subprocess.run(inner + ["kill-server"], capture_output=True)
                outer.close()


class GnuScreen(unittest.TestCase):
    """GNU screen's blanker: a pty of its own, closed on the first key."""

    def test_the_blanker_shows_the_lattice_and_a_key_ends_it_leaving_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            screen_dir = os.path.join(folder, "screens")
            os.mkdir(screen_dir, 0o700)
            pid_file = os.path.join(folder, "blanker.pid")
            blanker = os.path.join(folder, "blanker")
            with open(blanker, "w") as out:
                out.write("#!/bin/sh\necho $$ >%s\nexec %s --seed 9\n" % (pid_file, PROGRAM))
            os.chmod(blanker, 0o755)
            config = os.path.join(folder, "screenrc")
            with open(config, "w") as out:
                out.write("startup_message off\nblankerprg %s\n" % blanker)
            os.environ["SCREENDIR"] = screen_dir
            tmux = Tmux(folder, "outer", command="env SCREENDIR=%s screen -c %s -S vtest bash --norc"
                        % (screen_dir, config))
            try:
                tmux.type("echo inside screen")
                wait_for(lambda: "inside screen" in tmux.lines(), what="screen's window")
                shown = tmux.lines()
                subprocess.run(["screen", "-S", "vtest", "-X", "blanker"], check=True,
                               env=dict(os.environ, SCREENDIR=screen_dir))
                wait_for(lambda: braille_count(tmux.capture()) > 500, what="the lattice")
                with open(pid_file) as f:
                    pid = int(f.read())
                tmux.send("x")
                wait_for(lambda: not alive(pid), what="the blanker's end")
                wait_for(lambda: tmux.lines() == shown, what="screen's window again")
            finally:
                subprocess.run(["screen", "-S", "vtest", "-X", "quit"], capture_output=True,
                               env=dict(os.environ, SCREENDIR=screen_dir))
                tmux.close()


class SlowLink(unittest.TestCase):
    """A pseudo-terminal whose reader takes 2 KB each 50 ms, about a picture every 2 s at 240x67."""

    def start(self, args, rows=67, columns=240):
        self.controller, terminal = os.openpty()
        fcntl.ioctl(self.controller, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        self.child = subprocess.Popen([PROGRAM] + args, stdin=terminal, stdout=terminal,
                                      stderr=terminal, preexec_fn=own_terminal,
                                      env=dict(os.environ, TERM="xterm-256color", **ENVIRONMENT))
        os.close(terminal)
        self.addCleanup(os.close, self.controller)

    def read_slowly(self, seconds):
        """Bytes read in that time, or until the program has closed its side."""
        total = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.controller], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.controller, 2048)
                except OSError:
                    return total, True
                if not chunk:
                    return total, True
                total += len(chunk)
            time.sleep(0.05)
        return total, False

    def test_a_key_ends_it_within_one_pictures_drain(self):
        self.start(["--seed", "3"])
        self.read_slowly(1)
        os.write(self.controller, b"q")
        # What follows the key is what the terminal had taken already and the restore: not the
        # rest of the picture being written, which is far larger than a pty's buffer.
        after, ended = self.read_slowly(30)
        self.assertEqual(self.child.wait(10), 0)
        self.assertTrue(ended or self.child.poll() is not None)
        self.assertLess(after, 40000)

    def test_a_terminal_without_a_size_takes_terminfos(self):
        # A serial console reports 0 x 0; xterm-256color's entry says 80 x 24.
        self.start(["--seed", "3", "--frame", "9"], rows=0, columns=0)
        # The still is written once: read it whole, until the terminal has been quiet a while.
        received = b""
        end = time.monotonic() + 15
        while time.monotonic() < end:
            ready, _, _ = select.select([self.controller], [], [], 0.5)
            if ready:
                received += os.read(self.controller, 65536)
            elif braille_count(received.decode(errors="replace")) >= 1500:
                break
        moves = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", received)]
        self.assertGreater(braille_count(received.decode(errors="replace")), 1500)
        self.assertEqual(max(r for r, _ in moves), 24)
        self.assertLessEqual(max(c for _, c in moves), 80)
        os.write(self.controller, b"q")
        self.read_slowly(5)
        self.assertEqual(self.child.wait(10), 0)

    def resident_kb(self):
        with open("/proc/%d/status" % self.child.pid) as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))

    def test_pictures_wait_for_the_link_and_the_motion_keeps_the_clocks_pace(self):
        # 300 steps are 3 s of the clock however few pictures the link takes; a step per picture
        # would need minutes here. Pictures the link has not taken are not queued: the program
        # does not grow while the link lags (queued ones would add 2.7 MB a second).
        self.start(["--seed", "3", "--frames", "300"])
        self.read_slowly(1)
        first = self.resident_kb()
        self.read_slowly(1.5)
        self.assertLess(self.resident_kb() - first, 1500)
        self.read_slowly(30)
        self.assertEqual(self.child.wait(10), 0)


class Xterm(unittest.TestCase):
    """xterm on the test's own X server, its braille drawn from DejaVu Sans, in xterm's own
    colours (black on white): the picture must still be the lattice on black."""

    COLUMNS, ROWS = 100, 30

    def screenshot(self, folder, window):
        """The window's pixels as rows of (r, g, b), and its size."""
        picture = os.path.join(folder, "xterm.png")
        subprocess.run(["import", "-window", window, picture], check=True, capture_output=True)
        size = subprocess.run(["identify", "-format", "%w %h", picture], check=True,
                              capture_output=True, text=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        raw = subprocess.run(["convert", picture, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
        return raw, width, height

    def lit_cells(self, raw, width, height):
        """Which cells show a coloured dot, reading the window as a grid of COLUMNS x ROWS cells
        inside xterm's 2-pixel border."""
        cell_width = (width - 4) / self.COLUMNS
        cell_height = (height - 4) / self.ROWS
        lit = [[False] * self.COLUMNS for _ in range(self.ROWS)]
        for y in range(2, height - 2):
            row = min(self.ROWS - 1, int((y - 2) / cell_height))
            for x in range(2, width - 2):
                at = (y * width + x) * 3
                if raw[at + 1] > 40:
                    lit[row][min(self.COLUMNS - 1, int((x - 2) / cell_width))] = True
        return lit

    def test_xterm_shows_the_still_until_a_key(self):
        args = ["--seed", "3", "--frame", "40"]
        with tempfile.TemporaryDirectory() as folder:
            status = os.path.join(folder, "status")
            xterm = subprocess.Popen(
                ["xterm", "-tn", "xterm-256color", "-geometry", "%dx%d+0+0" % (self.COLUMNS, self.ROWS),
                 "-fa", "DejaVu Sans Mono", "-fs", "9", "-e", "sh",
                 "-c", '"$0" "$@"; echo $? >%s' % status, PROGRAM] + args,
                env=dict(os.environ, LC_ALL="C.UTF-8"))
            try:
                window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(xterm.pid)],
                                        check=True, capture_output=True, text=True).stdout.split()[0]
                expected = [[bool(BRAILLE.match(c)) for c in line.ljust(self.COLUMNS)]
                            for line in still_text(args, self.COLUMNS, self.ROWS,
                                                   {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8"})]

                def agreement():
                    lit = self.lit_cells(*self.screenshot(folder, window))
                    same = sum(lit[r][c] == expected[r][c] for r in range(self.ROWS)
                               for c in range(self.COLUMNS))
                    share = same / (self.ROWS * self.COLUMNS)
                    return share if share > 0.97 else None
                wait_for(agreement, limit=30, what="the still's cells in xterm's window")
                # A real key press (XTEST) on the focused window: xterm ignores sent events.
                subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "q"], check=True)
                self.assertEqual(xterm.wait(15), 0)
                with open(status) as f:
                    self.assertEqual(f.read().strip(), "0")
            finally:
                if xterm.poll() is None:
                    xterm.kill()
                    xterm.wait()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
