"""WebKitGTK, Safari's engine: Debian's MiniBrowser driven by WebKitWebDriver through selenium,
on the X display of the test's own. It has no console to read: tests read the page."""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.webkitgtk.service import Service

from engine import Engine, fit_viewport, private_home, x_display

WEBKIT_WEBDRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class WebKitGTK(Engine):
    name = "webkit"

    def __init__(self):
        x_display()
        self.home = tempfile.mkdtemp(prefix="vortigrid-webkit-")
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        # Without it MiniBrowser offers no automation, and the session fails to match.
        options.add_argument("--automation")
        # The driver starts MiniBrowser, which inherits its environment and so its home.
        self.service = Service(WEBKIT_WEBDRIVER, log_path=os.devnull,
                               env=private_home(self.home))
        try:
            self.service.start()
            self.driver = webdriver.Remote(self.service.service_url, options=options)
        except Exception:
            self.service.stop()
            shutil.rmtree(self.home, ignore_errors=True)
            raise
        self.driver.set_script_timeout(30)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.service.stop()
            shutil.rmtree(self.home, ignore_errors=True)

    def navigate(self, url):
        self.driver.get(url)

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def set_viewport(self, width, height, scale=1):
        fit_viewport(self, lambda w, h: self.driver.set_window_rect(width=w, height=h),
                     width, height, scale)

    def screenshot_png(self):
        return self.driver.get_screenshot_as_png()
