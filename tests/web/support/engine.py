"""What the page's tests ask of a browser, whichever engine is behind it.

An engine gives six things: navigate(url), run(script, *args) (a function body whose return
value comes back), set_viewport(width, height, scale=1) (the page's innerWidth x innerHeight in
CSS pixels; a scale other than 1 only where the engine can emulate one), screenshot_png() (the
viewport as PNG bytes), quit(), and its name. The rest, here, is built on those, so that a case
written once runs in every engine.
"""

import os
import socket
import time

# The page's own marks: the frame it last showed, and the message that replaces the canvas.
FRAME = "return document.documentElement.dataset.frame || null;"
# The frame, or "gave up" once a message has replaced the canvas (a line shown over the canvas
# while it works is not that).
FRAME_OR_GIVEN_UP = (
    "var frame = document.documentElement.dataset.frame;"
    "if (frame) return frame;"
    "var canvas = document.getElementById('lattice'), m = document.getElementById('message');"
    "return canvas && canvas.hidden && m && !m.hidden ? 'gave up' : null;")
MESSAGE = ("var m = document.getElementById('message');"
           "return m && !m.hidden ? m.textContent : null;")


class Engine:
    name = None

    def navigate(self, url):
        raise NotImplementedError

    def run(self, script, *args):
        raise NotImplementedError

    def set_viewport(self, width, height, scale=1):
        raise NotImplementedError

    def screenshot_png(self):
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    def logged(self):
        """What the page wrote to its console since the last call, or None for an engine that
        does not give it (read the page's own message then)."""
        return None

    def close(self):
        self.quit()

    def open(self, url):
        # A new document each time (even for the same address), so that nothing the last one
        # marked counts for this one.
        self.navigate(url)

    def wait_for(self, script, timeout=30, *args):
        """Polls a script's result until it is truthy; returns it, or the last value after
        timeout."""
        end = time.monotonic() + timeout
        while True:
            value = self.run(script, *args)
            if value or time.monotonic() > end:
                return value
            time.sleep(0.02)

    def attribute(self, element_id, name):
        """An attribute of the element with that id, None when either is missing."""
        return self.run("var e = document.getElementById(arguments[0]);"
                        "return e ? e.getAttribute(arguments[1]) : null;", element_id, name)

    def frame(self):
        """The root element's data-frame as a number, or None before the first frame."""
        value = self.run(FRAME)
        return None if value is None else int(value)

    def wait_for_frame(self, timeout=30):
        """The first frame's number, or None when there is none by the timeout or the page has
        given up (an engine without WebGL fails at once, with the page's message to show)."""
        value = self.wait_for(FRAME_OR_GIVEN_UP, timeout)
        return None if value in (None, "gave up") else int(value)

    def message(self):
        """The page's message when it shows one, else None."""
        return self.run(MESSAGE)

    def wait_for_message(self, timeout=10):
        return self.wait_for(MESSAGE, timeout)


def fit_viewport(engine, set_outer, width, height, scale):
    """Sizes the outer window (set_outer(w, h)) until innerWidth x innerHeight is width x height:
    the window's frame and toolbars take what they take, measured rather than guessed. The
    narrowest window is the toolbar's (about 450 to 500 pixels); below it this fails."""
    if scale != 1:
        raise ValueError("%s cannot emulate a display's scale" % engine.name)

    def measure():
        return engine.run("return [window.innerWidth, window.innerHeight];")

    outer_width, outer_height = width, height
    inner = measure()
    # The window may take its new size after the call has returned: the page's size is read once
    # it has answered, by reaching the size asked for or by changing at all, and then again until
    # it holds still. A window that cannot change (the toolbar's least width) keeps its size for
    # the whole wait. Only a size that is not yet right is changed, so that no late answer to a
    # call can be mistaken for the size asked for.
    if inner == [width, height]:
        return
    for _ in range(4):
        before = inner
        set_outer(outer_width, outer_height)
        deadline = time.monotonic() + 5
        inner = measure()
        while inner != [width, height] and inner == before and time.monotonic() < deadline:
            time.sleep(0.05)
            inner = measure()
        while inner != before and time.monotonic() < deadline:
            time.sleep(0.05)
            settled, inner = inner, measure()
            if inner == settled:
                break
        if inner == [width, height] or inner == before:
            break
        outer_width += width - inner[0]
        outer_height += height - inner[1]
    if inner != [width, height]:
        raise RuntimeError("%s: asked for a %dx%d viewport, have %dx%d" % (
            engine.name, width, height, inner[0], inner[1]))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def private_home(folder):
    """The environment for a browser that keeps its settings, caches and crash reports in
    folder (made here) rather than in the user's home."""
    environment = dict(os.environ, HOME=folder)
    for name, below in [("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                        ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state")]:
        environment[name] = os.path.join(folder, below)
        os.makedirs(environment[name])
    return environment


def x_display():
    """The X display for the engines that need one: the test's own, from scripts/with-xvfb."""
    display = os.environ.get("DISPLAY")
    if not display:
        raise RuntimeError("no DISPLAY: run the page's tests in Firefox and WebKitGTK through "
                           "scripts/with-xvfb")
    return display
