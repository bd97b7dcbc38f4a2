"""The browsers the page's tests drive, and the server they load it from.

    start(name)   one of ENGINES: "chromium" (headless, DevTools), "firefox" (Marionette) or
                  "webkit" (WebKitGTK's WebDriver); the last two draw on the X display of the
                  test's own (scripts/with-xvfb). Each is an engine.Engine.

One browser serves many cases: a test sets the viewport, loads the page, waits for data-frame
and takes the screenshot.
"""

import subprocess
import sys
import time
import urllib.request

from chromium import Chromium
from engine import free_port
from firefox import Firefox
from webkit import WebKitGTK

ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKitGTK}

# The scripts that measure the page in Chromium alone start it under this name.
Browser = Chromium


def start(name):
    return ENGINES[name]()


class Server:
    """python3 -m http.server on 127.0.0.1, serving one folder on a free port."""

    def __init__(self, folder):
        for _ in range(5):
            self.port = free_port()
            self.process = subprocess.Popen(
                [sys.executable, "-m", "http.server", str(self.port), "--bind", "127.0.0.1",
                 "--directory", folder],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._answers():
                return
            self.close()
        raise RuntimeError("python3 -m http.server did not start")

    def _answers(self):
        end = time.monotonic() + 10
        while time.monotonic() < end and self.process.poll() is None:
            try:
                urllib.request.urlopen(self.url(""), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def screenshot(url, size, path):
    """Opens url in a headless browser of size WIDTHxHEIGHT and saves the first frame as PNG."""
    width, height = (int(side) for side in size.split("x"))
    chromium = Browser()
    try:
        chromium.set_viewport(width, height)
        chromium.open(url)
        if chromium.wait_for_frame() is None:
            print("the page drew nothing: %s" % (chromium.message() or "no message"),
                  file=sys.stderr)
            return 1
        with open(path, "wb") as out:
            out.write(chromium.screenshot_png())
        return 0
    finally:
        chromium.close()


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] != "screenshot":
        print("usage: browser.py screenshot URL WIDTHxHEIGHT FILE.png", file=sys.stderr)
        sys.exit(2)
    sys.exit(screenshot(*sys.argv[2:]))
