#!/usr/bin/env python3
"""description_test.py XML HACK TEST_WINDOW

The description the X screen-saver daemon's settings app reads for the hack: it parses as XML, in
the form the app reads (one <screensaver> with its command, a delay slider, a "Show frame rate"
switch and a description), it names only options the hack has, and every command line its
controls can write runs: each control at its low, high and default value or left out (an app may
leave out a control at its default), the arguments in any order, started both as the daemon
starts a hack to blank (XSCREENSAVER_WINDOW naming the window) and as the app starts its preview
(--window-id after the rest). A line runs when the hack draws into the window, ends with 0 on
SIGTERM, and writes nothing but its rate lines to standard error.
"""
import itertools
import os
import re
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def help_options(hack):
    """The option names the hack's --help lists, without their dashes."""
    text = subprocess.run([hack, "--help"], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"(?:^|[\s\[|])--?([a-z][a-z-]*)", text))


def command_lines(command_args, controls):
    """Every line the controls can write: each control's choices (None: left out), and every
    order of the arguments present. An argument that takes a value keeps it next to it."""
    choices = []
    for control in controls:
        if control.tag == "number":
            values = dict.fromkeys(control.get(name) for name in ("low", "high", "default"))
            choices.append([None] + [control.get("arg").replace("%", value) for value in values])
        else:
            choices.append([None] + [control.get(name) for name in ("arg-set", "arg-unset")
                                     if control.get(name)])
    lines = []
    for chosen in itertools.product(*choices):
        present = command_args + [arg for arg in chosen if arg is not None]
        for order in itertools.permutations(present):
            lines.append([token for arg in order for token in arg.split()])
    return lines


def run_line(hack, window_tool, line, preview):
    """Runs one line on a window of its own; None when it ran, else what went wrong."""
    window_process = subprocess.Popen([window_tool, "128x96"], stdout=subprocess.PIPE, text=True)
    hack_process = None
    try:
        window = window_process.stdout.readline().strip()
        if not window:
            return "no window to run it on (test_window failed)"
        environment = dict(os.environ)
        environment.pop("XSCREENSAVER_WINDOW", None)
        argv = [hack] + line
        if preview:
            argv += ["--window-id", window]
        else:
            environment["XSCREENSAVER_WINDOW"] = window
        hack_process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        drew = False
        end = time.monotonic() + 20
        while not drew and time.monotonic() < end and hack_process.poll() is None:
            lit = subprocess.run([window_tool, "--lit", window]).returncode
            if lit not in (0, 1):
                return "could not look at the window"
            drew = lit == 0
            time.sleep(0 if drew else 0.02)
        running = hack_process.poll() is None
        hack_process.send_signal(signal.SIGTERM)
        try:
            _, err = hack_process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            return "did not end on SIGTERM"
        others = [text for text in err.splitlines() if " frames per second (" not in text]
        if not drew or not running:
            return f"drew nothing (exit {hack_process.returncode}): {' '.join(others)}"
        if hack_process.returncode != 0:
            return f"ended with {hack_process.returncode} on SIGTERM"
        if others:
            return "said: " + " ".join(others)
        return None
    finally:
        for process in (hack_process, window_process):
            if process and process.poll() is None:
                process.kill()
                process.communicate()


def main():
    xml_path, hack, window_tool = sys.argv[1:4]
    try:
        root = ElementTree.parse(xml_path).getroot()
    except ElementTree.ParseError as error:
        check(False, f"the description parses as XML: {error}")
        return 1
    check(root.tag == "screensaver" and root.get("name") == "vortigrid"
          and root.get("_label") == "Vortigrid",
          f'one root <screensaver name="vortigrid" _label="Vortigrid">: {root.tag} {root.attrib}')
    known = {"command", "number", "boolean", "_description"}
    check({child.tag for child in root} <= known,
          f"only elements the app reads: {sorted({child.tag for child in root})}")
    description = root.find("_description")
    check(description is not None and len((description.text or "").split()) >= 20,
          "a description paragraph")

    command_args = [command.get("arg") for command in root.findall("command")]
    check(command_args == ["--root"], f"the command passes --root, as blanking needs: {command_args}")
    numbers, booleans = root.findall("number"), root.findall("boolean")
    check(len(numbers) == 1 and len(booleans) == 1, "two controls: a slider and a switch")
    controls = numbers + booleans
    delay = numbers[0] if numbers else None
    if delay is not None:
        attributes = delay.attrib
        check(attributes.get("type") == "slider" and attributes.get("arg") == "--delay %"
              and attributes.get("convert") == "invert" and attributes.get("id"),
              f"the delay is a slider of --delay, fast end on the right: {attributes}")
        try:
            low, high, default = (int(attributes.get(name, "")) for name in ("low", "high", "default"))
            check(0 <= low <= default <= high and default == 10000,
                  f"its range holds its default, 10000: {low} {default} {high}")
        except ValueError:
            check(False, f"its low, high and default are numbers: {attributes}")
        check(all(attributes.get(name) for name in ("_label", "_low-label", "_high-label")),
              "the slider has its labels")
    if booleans:
        check(booleans[0].get("_label") == "Show frame rate" and booleans[0].get("arg-set") == "--fps"
              and booleans[0].get("id"), f'"Show frame rate" sets --fps: {booleans[0].attrib}')

    # Only options the hack has.
    known_options = help_options(hack)
    written = set()
    for arg in command_args + [c.get(name) for c in controls for name in ("arg", "arg-set", "arg-unset")]:
        if arg:
            written |= {token.lstrip("-") for token in arg.split() if token.startswith("-")}
    check(written and written <= known_options,
          f"the options it writes are the hack's: {sorted(written)} of {sorted(known_options)}")

    lines = command_lines(command_args, controls)
    print(f"{len(lines)} command lines", flush=True)
    for number, line in enumerate(lines):
        preview = number % 2 == 1
        problem = run_line(hack, window_tool, line, preview)
        shown = "vortigrid " + " ".join(line) + (" --window-id ID" if preview else "")
        check(problem is None, shown + (f": {problem}" if problem else ""))
    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
