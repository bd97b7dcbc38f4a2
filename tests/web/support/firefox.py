"""Firefox ESR through its own remote protocol, Marionette (Debian has no geckodriver): a fresh
profile whose user.js names the port, the browser on the X display of the test's own (headless
it has no WebGL here), and a small client: each message is its length in decimal, a colon and
JSON; a command is [0, id, name, parameters], its answer [1, id, error, result]."""

import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

from engine import Engine, fit_viewport, free_port, private_home, x_display

FIREFOX = "/usr/bin/firefox-esr"


class MarionetteError(RuntimeError):
    pass


class Firefox(Engine):
    name = "firefox"

    def __init__(self):
        x_display()
        self.folder = tempfile.mkdtemp(prefix="vortigrid-firefox-")
        self.profile = os.path.join(self.folder, "profile")
        self.process = None
        self.connection = None
        self.last_id = 0
        try:
            self._start()
        except Exception:
            self.quit()
            raise

    def _start(self):
        port = free_port()
        os.mkdir(self.profile)
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            prefs.write('user_pref("marionette.port", %d);\n' % port)
        # The first window stored in its normal state: the one a fresh profile opens is not,
        # and with no window manager on the Xvfb to confirm a restore, every window
        # rectangle that Marionette sets would wait 5 s for one.
        with open(os.path.join(self.profile, "xulstore.json"), "w") as store:
            json.dump({"chrome://browser/content/browser.xhtml": {"main-window": {
                "sizemode": "normal", "screenX": "0", "screenY": "0", "width": "800",
                "height": "700"}}}, store)
        environment = private_home(os.path.join(self.folder, "home"))
        # Set at all, even empty, it makes Firefox headless, and headless with no X display
        # of its own it has no WebGL here: it runs as an ordinary window on the test's Xvfb.
        environment.pop("MOZ_HEADLESS", None)
        self.process = subprocess.Popen(
            [FIREFOX, "--marionette", "--no-remote", "--new-instance", "--profile", self.profile,
             "about:blank"], env=environment, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 60
        while True:
            try:
                self.connection = socket.create_connection(("127.0.0.1", port), timeout=60)
                break
            except OSError:
                if self.process.poll() is not None:
                    raise MarionetteError("firefox ended with %d before Marionette answered"
                                          % self.process.returncode)
                if time.monotonic() > end:
                    raise MarionetteError("Marionette did not answer on port %d" % port)
                time.sleep(0.1)
        self.incoming = self.connection.makefile("rb")
        hello = self._receive()
        if hello.get("marionetteProtocol") != 3:
            raise MarionetteError("unexpected greeting %r" % hello)
        self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {
            "pageLoadStrategy": "normal"}}})
        self.command("WebDriver:SetTimeouts", {"script": 30000, "pageLoad": 60000})

    def _receive(self):
        length = b""
        while not length.endswith(b":"):
            byte = self.incoming.read(1)
            if not byte:
                raise MarionetteError("Marionette closed the connection")
            length += byte
        return json.loads(self.incoming.read(int(length[:-1])))

    def command(self, name, parameters=None):
        """Sends one command and returns its result, raising its error."""
        self.last_id += 1
        body = json.dumps([0, self.last_id, name, parameters or {}]).encode()
        self.connection.sendall(b"%d:%s" % (len(body), body))
        while True:
            kind, message_id, error, result = self._receive()
            if kind == 1 and message_id == self.last_id:
                break
        if error:
            raise MarionetteError("%s: %s: %s" % (name, error.get("error"),
                                                  error.get("message")))
        return result

    def quit(self):
        try:
            if self.connection is not None:
                try:
                    self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
                except (OSError, MarionetteError):
                    pass
                self.connection.close()
            if self.process is not None:
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def navigate(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def run(self, script, *args):
        return self.command("WebDriver:ExecuteScript", {"script": script,
                                                        "args": list(args)})["value"]

    def set_viewport(self, width, height, scale=1):
        fit_viewport(self, lambda w, h: self.command("WebDriver:SetWindowRect",
                                                     {"width": w, "height": h}),
                     width, height, scale)

    def screenshot_png(self):
        # full: false is the viewport, as the other engines give.
        shot = self.command("WebDriver:TakeScreenshot", {"full": False})
        return base64.b64decode(shot["value"])
