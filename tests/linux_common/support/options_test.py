#!/usr/bin/env python3
"""options_test.py PROGRAM PAGE [PROGRAM PAGE...]

Each Linux program's --help and its manual page describe the same options, and the program
accepts every one of them: a user who reads either finds every option there is, and none that
is not. An option is taken as accepted when the program, run with it alone (no X or Wayland display, no session
bus, nothing to write), does not call it unknown.
"""
import os
import re
import subprocess
import sys

OPTION = r"--?([a-z][a-z-]*)"


def help_options(program):
    """Options in the option column of --help: lines that start with an option, up to the
    description (two spaces or more)."""
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    options = set()
    for line in text.splitlines():
        if re.match(r"^\s+-", line):
            column = re.split(r"\s{2,}", line.strip())[0]
            options |= set(re.findall(r"(?:^|[\s,])" + OPTION, column))
    return options


def page_options(page):
    """Options in the tag lines (after .TP) of the page's OPTIONS section."""
    options, in_options, tag_next = set(), False, False
    with open(page, encoding="utf-8") as roff:
        for line in roff:
            if line.startswith(".SH"):
                in_options = line.split(None, 1)[1].strip() == "OPTIONS"
            elif in_options and line.startswith(".TP"):
                tag_next = True
            elif tag_next:
                tag = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-")
                options |= set(re.findall(r"(?:^|[\s\"])" + OPTION, re.sub(r"^\.[A-Z]+\s+", " ", tag)))
                tag_next = False
    return options


def main():
    failures = 0
    arguments = sys.argv[1:]
    # No display of either kind, and no session bus: an option that starts drawing or watching for
    # idleness must end at once, and never reach the desktop of whoever runs the tests.
    hidden = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS"}
    environment = {k: v for k, v in os.environ.items() if k not in hidden}
    environment["XDG_RUNTIME_DIR"] = "/nonexistent"
    for program, page in zip(arguments[::2], arguments[1::2]):
        program = os.path.abspath(program)
        name = os.path.basename(program)
        in_help, in_page = help_options(program), page_options(page)
        ok = in_help == in_page and bool(in_help)
        print(("ok: " if ok else "FAILED: ") +
              f"{name}: --help and the manual page name the same options: {sorted(in_help)}" +
              ("" if ok else f"; only in --help: {sorted(in_help - in_page)}, "
                             f"only in the page: {sorted(in_page - in_help)}"))
        failures += not ok
        for option in sorted(in_help | in_page):
            option = ("-" if len(option) == 1 else "--") + option
            done = subprocess.run([program, option], capture_output=True, text=True,
                                  env=environment, cwd="/", timeout=30)
            ok = "unknown option" not in done.stderr
            print(("ok: " if ok else "FAILED: ") + f"{name} knows {option}")
            failures += not ok
    print("all checks passed" if not failures else f"{failures} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
