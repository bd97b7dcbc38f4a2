"""Headless Chromium through Debian's chromedriver; the viewport, the display's scale, media
features and screenshots through its DevTools protocol, the page's console through its log."""

import base64
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from engine import Engine, private_home

CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM = "/usr/bin/chromium"


class Chromium(Engine):
    """A headless Chromium with an empty profile and a home of its own; quit() ends it and
    removes them."""

    name = "chromium"

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vortigrid-chromium-")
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
            "--user-data-dir=" + os.path.join(self.folder, "profile"),
            # file:// pages may be read back by the test like served ones.
            "--allow-file-access-from-files",
        ]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        service = Service(CHROMEDRIVER, log_path=os.devnull,
                          env=private_home(os.path.join(self.folder, "home")))
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        self.driver.set_script_timeout(30)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def navigate(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cdp(self, command, **parameters):
        return self.driver.execute_cdp_cmd(command, parameters)

    def set_viewport(self, width, height, scale=1):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=scale, mobile=False)

    def set_reduced_motion(self, reduce):
        self.cdp("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-reduced-motion", "value": "reduce" if reduce else ""}])

    def screenshot_png(self):
        """The viewport as the browser composited it, PNG bytes."""
        shot = self.cdp("Page.captureScreenshot", format="png", fromSurface=True)
        return base64.b64decode(shot["data"])

    def logged(self):
        """What the page wrote to the console since the last call, one string a line."""
        return [entry["message"] for entry in self.driver.get_log("browser")]
