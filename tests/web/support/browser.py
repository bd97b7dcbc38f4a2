"""Headless Chromium through Debian's chromedriver, the page served by python3 -m http.server.

One browser serves many cases: a test sets the viewport (and the media features) through the
DevTools protocol, loads the page, waits for data-frame and takes the screenshot.
"""

import base64
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM = "/usr/bin/chromium"


class Browser:
    """A headless Chromium with an empty profile of its own; close() ends it and removes it."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="vortigrid-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        # The console, so that a test sees what the page logged.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        for argument in [
            "--headless=new",
            # WebGL without a GPU: SwiftShader, asked for directly rather than as a fallback.
            "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader",
            "--force-color-profile=srgb",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-quic",
            "--disable-extensions",
            "--user-data-dir=" + self.profile,
            # file:// pages may be read back by the test like served ones.
            "--allow-file-access-from-files",
        ]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        service = Service(CHROMEDRIVER, log_path=os.devnull)
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(30)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def cdp(self, command, **parameters):
        return self.driver.execute_cdp_cmd(command, parameters)

    def set_viewport(self, width, height, scale=1):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=scale, mobile=False)

    def set_reduced_motion(self, reduce):
        self.cdp("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-reduced-motion", "value": "reduce" if reduce else ""}])

    def open(self, url):
        # A new document each time (even for the same address), so that nothing the last one
        # marked counts for this one.
        self.driver.get(url)

    def wait_for(self, script, timeout=30):
        """Polls a script's result until it is truthy; returns it, or None after timeout."""
        end = time.monotonic() + timeout
        while True:
            value = self.driver.execute_script(script)
            if value or time.monotonic() > end:
                return value
            time.sleep(0.02)

    def frame(self):
        """The root element's data-frame as a number, or None before the first frame."""
        value = self.driver.execute_script(
            "return document.documentElement.dataset.frame || null;")
        return None if value is None else int(value)

    def wait_for_frame(self, timeout=30):
        value = self.wait_for("return document.documentElement.dataset.frame || null;", timeout)
        return None if value is None else int(value)

    def message(self):
        return self.driver.execute_script(
            "var m = document.getElementById('message');"
            "return m && !m.hidden ? m.textContent : null;")

    def screenshot_png(self):
        """The viewport as the browser composited it, PNG bytes."""
        shot = self.cdp("Page.captureScreenshot", format="png", fromSurface=True)
        return base64.b64decode(shot["data"])


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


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
