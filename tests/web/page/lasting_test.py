"""The page as people leave it open: a lost WebGL context, a long seek, its name, values it
refuses, a message over a drawn canvas; in Chromium also its icons and every other request, the
page installed and opened offline, and a canvas past the largest drawing buffer.

    lasting_test.py --engine chromium|firefox|webkit --site DIR --render PROGRAM [GROUP...]

Lasting runs in every engine, Installable needs Chromium's DevTools protocol. Each test class
starts one browser for all its cases.
"""

import base64
import json
import os
import pathlib
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import browser  # noqa: E402
import page_case  # noqa: E402
import pictures  # noqa: E402
from page_case import PageCase, main, render_reference  # noqa: E402

MESSAGE = ("var m = document.getElementById('message');"
           "return m && !m.hidden ? m.textContent : null;")
# The context's own extension, kept before the loss: a lost context hands out no extensions.
LOSE = ("window.loser = document.getElementById('lattice').getContext('webgl')"
        "  .getExtension('WEBGL_lose_context');"
        "window.lostPrevented = null;"
        "document.getElementById('lattice').addEventListener('webglcontextlost',"
        "  function (event) { window.lostPrevented = event.defaultPrevented; });"
        "window.loser.loseContext();")
RESTORE = "window.loser.restoreContext();"
# True when the element is what a person sees at its own middle: shown, and nothing over it.
ON_TOP = ("var e = document.getElementById(arguments[0]); var r = e.getBoundingClientRect();"
          "return !e.hidden && r.width > 0 && r.height > 0 &&"
          "  document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === e;")


def lit_centre(picture):
    """The mean position of the lit pixels, as fractions of the width and the height."""
    width, height, rgb = picture
    count = xs = ys = 0
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            if row[3 * x] | row[3 * x + 1] | row[3 * x + 2]:
                count += 1
                xs += x
                ys += y
    return xs / count / width, ys / count / height


class LoggedServer:
    """python3 -m http.server, as the other tests serve the page, with its log of requests kept."""

    def __init__(self, folder, scratch):
        self.log_path = os.path.join(scratch, "server-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w")
        for _ in range(5):
            self.port = browser.free_port()
            self.process = subprocess.Popen(
                [sys.executable, "-u", "-m", "http.server", str(self.port), "--bind",
                 "127.0.0.1", "--directory", folder],
                stdout=subprocess.DEVNULL, stderr=self.log)
            if self._answers():
                return
            self.close()
        raise RuntimeError("python3 -m http.server did not start")

    _answers = browser.Server._answers
    url = browser.Server.url

    def requests(self):
        """(method, path, status) of each request answered so far."""
        text = pathlib.Path(self.log_path).read_text(errors="replace")
        return [(method, path, int(status)) for method, path, status in
                re.findall(r'"([A-Z]+) (\S+) [^"]*" (\d{3})', text)]

    def close(self):
        if self.process.poll() is None:
            browser.Server.close(self)
        self.log.close()


class LoggedCase(PageCase):
    """The page served by a server of each case's own: an origin of its own, so that no service
    worker or kept file of an earlier case answers for this one."""

    def setUp(self):
        self.server = LoggedServer(page_case.SITE, self.scratch.name)
        self.addCleanup(self.server.close)

    def page_url(self, query):
        return self.server.url("index.html" + query)

    def js(self, script, *arguments):
        return self.browser.run(script, *arguments)

    def webgl_complaints(self):
        """What the browser said of WebGL since the last call: in an engine that gives its
        console, nothing but the loss itself."""
        logged = self.browser.logged() or []
        return [line for line in logged if "WebGL" in line and "CONTEXT_LOST_WEBGL" not in line]

    def canvas_role_and_name(self):
        """The canvas's role and accessible name as the browser computes them for a screen
        reader: WebDriver's computed role and label, which every engine's driver has but the
        engine layer does not wrap (Marionette's own command in Firefox, selenium's in the
        others)."""
        if self.engine == "firefox":
            found = self.browser.command("WebDriver:FindElement",
                                         {"using": "css selector", "value": "#lattice"})
            element = found["value"] if "value" in found else found
            reference = next(iter(element.values()))
            return (self.browser.command("WebDriver:GetComputedRole", {"id": reference})["value"],
                    self.browser.command("WebDriver:GetComputedLabel",
                                         {"id": reference})["value"])
        canvas = self.browser.driver.find_element("id", "lattice")
        return canvas.aria_role, canvas.accessible_name


class Lasting(LoggedCase):
    def test_a_lost_context_comes_back_with_the_frame_it_showed(self):
        self.open("?seed=879&frame=5000")
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        self.browser.logged()  # only what follows counts
        self.js(LOSE)
        self.assertTrue(self.js("return window.lostPrevented;"),
                        "the loss's default is prevented, so that the context can come back")
        time.sleep(0.5)
        self.js(RESTORE)
        time.sleep(0.5)  # the restored context's first picture reaches the screen
        self.assertEqual(self.browser.frame(), 5000)
        self.assertIsNone(self.browser.message())
        self.assert_looks_like_renderer(879, 5000, 520, 390)
        self.assertEqual(self.webgl_complaints(), [], "the program is made again")

    def test_the_motion_waits_while_the_context_is_lost_and_goes_on_from_there(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        self.browser.logged()
        self.js(LOSE)
        lost_at = self.browser.frame()
        time.sleep(1)  # 100 frames' worth
        self.assertEqual(self.browser.frame(), lost_at, "no steps while lost")
        self.js(RESTORE)
        moved = self.browser.wait_for(
            "var f = Number(document.documentElement.dataset.frame);"
            "return f != %d ? f : null;" % lost_at, 5)
        self.assertIsNotNone(moved, "it moves again")
        # A few frames caught up and the frames of the poll itself; the lost second would be 100.
        self.assertLess(moved - lost_at, 40, "it goes on from the frame it showed")
        time.sleep(1)
        self.assertGreater(self.browser.frame() - moved, 50, "at the saver's pace again")
        self.assertEqual(self.webgl_complaints(), [], "the program is made again")

    def test_a_context_that_stays_lost_is_said_so_over_the_drawn_canvas(self):
        self.open("?seed=879&frame=5000")
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        self.js(LOSE)
        time.sleep(4)
        self.assertIsNone(self.browser.message(), "no message in the first seconds")
        message = self.browser.wait_for(MESSAGE, 5)
        self.assertIsNotNone(message, "a message after 5 s")
        self.assertIn("WebGL", message)
        self.assertTrue(self.js(ON_TOP, "message"), "the message is seen, not the canvas")
        self.assertEqual(self.js(
            "return getComputedStyle(document.getElementById('lattice')).display;"), "none")
        # A context that comes back after all takes its place again.
        self.js(RESTORE)
        self.assertTrue(self.browser.wait_for(
            "return document.getElementById('message').hidden;", 5), "the message goes")
        time.sleep(0.5)
        self.assert_looks_like_renderer(879, 5000, 520, 390)

    def test_a_long_seek_says_how_far_it_is(self):
        # The farthest frame: two seconds of stepping on a quiet machine, more on a busy one.
        frame = 100000000
        seen = []
        self.open("?seed=879&frame=%d" % frame)
        end = time.monotonic() + 60
        while self.browser.frame() is None and time.monotonic() < end:
            # Read together: the line may go between two scripts.
            line = self.js("var p = document.getElementById('progress');"
                           "return p.hidden ? null : [p.textContent, (function () {"
                           + ON_TOP + "}).apply(null, arguments)];", "progress")
            if line:
                seen.append(line)
            time.sleep(0.05)
        self.assertEqual(self.browser.frame(), frame, self.browser.message())
        self.assertTrue(seen, "a progress line while seeking")
        percents = []
        for text, over_canvas in seen:
            match = re.fullmatch(r"Seeking: (\d+) %", text)
            self.assertIsNotNone(match, text)
            percents.append(int(match.group(1)))
            self.assertTrue(over_canvas, "the line is above the canvas")
        self.assertEqual(percents, sorted(percents), "it only goes forward")
        self.assertLess(percents[0], 100)
        self.assertGreater(percents[-1], percents[0], "it moves")
        self.assertTrue(self.js("return document.getElementById('progress').hidden;"),
                        "gone when the frame is drawn")

        self.open("?seed=879&frame=5000")
        self.assertEqual(self.browser.wait_for_frame(), 5000)
        self.assertEqual(self.js("return document.getElementById('progress').textContent;"),
                         "", "a short seek shows no line at all")

    def test_the_canvas_is_an_image_that_names_what_it_shows(self):
        cases = [
            ("?seed=879&frame=5000", "still: seed 879, frame 5000"),
            ("?seed=4294967295", "turning about three axes, from seed 4294967295"),
            ("", "turning about three axes, from seed "),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.open(query)
                self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
                role, name = self.canvas_role_and_name()
                # ARIA's newer name for the role is "image"; either is the role "img" says.
                self.assertIn(role, ["img", "image"])
                self.assertIn("lattice of square outlines", name)
                self.assertIn(expected, name)

    def test_values_with_anything_but_digits_are_refused(self):
        seed_range = "seed must be a whole number from 0 to 4294967295"
        frame_range = "frame must be a whole number from 1 to 100000000"
        cases = [
            ("?seed=5%00", seed_range, "5\u2400"),  # a NUL, where a C string would end
            ("?seed=5%000", seed_range, "5\u24000"),
            ("?seed=%005", seed_range, "\u24005"),
            ("?frame=7%00", frame_range, "7\u2400"),
            ("?seed=5%C2%A0", seed_range, "5\u00a0"),  # a no-break space
            ("?seed=%EF%BC%95", seed_range, "\uff15"),  # a full-width 5
            ("?seed=5%0A", seed_range, "5\n"),
        ]
        for query, expected, value in cases:
            with self.subTest(query=query):
                self.open(query)
                message = self.browser.wait_for(MESSAGE, 10)
                self.assertIsNotNone(message, "no message")
                self.assertIn(expected, message)
                self.assertIn('"%s"' % value, message, "the whole value is named")
                self.assertIsNone(self.browser.frame(), "nothing is drawn")
                self.assertTrue(self.js(ON_TOP, "message"))

class Installable(LoggedCase):
    """What Chromium's DevTools protocol and console tell or do: no failed request; the manifest
    as parsed, and installability; a stopped server, which covers the worker's own fetches as
    well as the page's; a display scale that asks for more than the largest drawing buffer."""

    def test_a_served_load_asks_for_nothing_that_is_not_there(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        # The worker's own requests for the files it keeps count too.
        self.assertTrue(self.browser.wait_for(
            "return !!navigator.serviceWorker.controller;", 10), "the worker controls the page")
        # Each file the page names answers, whether or not this browser fetched it yet.
        named = self.browser.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "var links = Array.from(document.querySelectorAll('link[href]'));"
            "fetch(document.querySelector('link[rel=manifest]').href)"
            "  .then(function (r) { return r.json(); }).then(function (manifest) {"
            "    var urls = links.map(function (l) { return l.href; }).concat("
            "      manifest.icons.map(function (i) { return new URL(i.src, location).href; }));"
            "    return Promise.all(urls.map(function (url) {"
            "      return fetch(url, {cache: 'no-store'}).then(function (r) {"
            "        return [url, r.status]; }); }));"
            "  }).then(done, function (e) { done(String(e)); });")
        self.assertIsInstance(named, list, named)
        for url, status in named:
            self.assertEqual(status, 200, url)
        requests = self.server.requests()
        self.assertIn("/offline.js", [path for _, path, _ in requests])
        self.assertEqual([r for r in requests if r[2] >= 400], [], "failed requests")
        failed = [line for line in self.browser.logged()
                  if "Failed to load" in line or "404" in line]
        self.assertEqual(failed, [])

    def test_a_canvas_past_the_largest_buffer_shows_the_whole_view(self):
        # 8000 x 6000 device pixels asked for; this browser gives about 6650 x 4990.
        width, height, scale = 1000, 750, 8
        self.browser.set_viewport(width, height, scale)
        try:
            self.browser.open(self.server.url("index.html?seed=879&frame=5000"))
            self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
            given = self.js("var g = document.getElementById('lattice').getContext('webgl');"
                            "return [g.drawingBufferWidth, g.drawingBufferHeight];")
            self.assertLess(given[0], width * scale, "the case needs a buffer smaller than asked")
            # The screenshot taken at one pixel a CSS pixel, set beside the renderer's view of
            # the same shape: the view's middle stays in the middle. Drawn for the size asked
            # for, only the buffer's lower left part of the view would show, enlarged.
            shot = self.browser.cdp("Page.captureScreenshot", format="png", fromSurface=True,
                                    clip={"x": 0, "y": 0, "width": width, "height": height,
                                          "scale": 1 / scale})
            seen = lit_centre(pictures.decode_png(base64.b64decode(shot["data"])))
        finally:
            self.browser.set_viewport(520, 390)
        expected = lit_centre(render_reference(self.scratch.name, 879, 5000, width, height))
        for axis in range(2):
            self.assertAlmostEqual(seen[axis], expected[axis], delta=0.015, msg=(seen, expected))

    def test_the_manifest_is_parsed_and_the_page_can_be_installed(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        self.assertTrue(self.browser.wait_for(
            "return !!navigator.serviceWorker.controller;", 10))
        manifest = self.browser.cdp("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        self.assertTrue(manifest["url"].endswith("/manifest.webmanifest"), manifest["url"])
        parsed = json.loads(manifest["data"])
        self.assertEqual(parsed["display"], "fullscreen")
        self.assertEqual({icon["sizes"] for icon in parsed["icons"]},
                         {"32x32", "192x192", "512x512"})
        self.assertEqual(self.browser.cdp("Page.getInstallabilityErrors")["installabilityErrors"],
                         [])

    def test_the_page_opens_again_with_its_server_stopped(self):
        self.open("?seed=879&frame=5000")
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        self.assertTrue(self.browser.wait_for(
            "return navigator.serviceWorker.ready.then(function () { return true; });", 10))
        self.server.close()
        # Again, reloaded, another query, and the site's folder for its index.html.
        for path in ["index.html?seed=879&frame=5000", "index.html?seed=879&frame=5000",
                     "index.html?seed=2&frame=1234", "?seed=2&frame=123457"]:
            with self.subTest(path=path):
                self.browser.open(self.server.url(path))
                expected = int(path.rsplit("=", 1)[1])
                self.assertEqual(self.browser.wait_for_frame(), expected, self.browser.message())
        self.assert_looks_like_renderer(2, 123457, 520, 390)
        # What an installed page asks for besides: its manifest and the icons it names.
        kept = self.browser.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "fetch('manifest.webmanifest').then(function (r) { return r.json(); })"
            "  .then(function (manifest) {"
            "    return Promise.all(['manifest.webmanifest'].concat(manifest.icons.map("
            "      function (i) { return i.src; })).map(function (url) {"
            "        return fetch(url).then(function (r) { return [url, r.status]; },"
            "          function () { return [url, 'failed']; }); }));"
            "  }).then(done, function (e) { done(String(e)); });")
        self.assertIsInstance(kept, list, kept)
        self.assertEqual(len(kept), 4, kept)
        for url, status in kept:
            self.assertEqual(status, 200, url)


if __name__ == "__main__":
    main()
