"""The page in headless Chromium: its pictures against vortigrid-render's, its pace, its
messages, reduced motion and resizing.

    page_test.py --site DIR --render PROGRAM [unittest arguments, e.g. ServedFrames]

Each test class starts one browser for all its cases.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import browser  # noqa: E402
import pictures  # noqa: E402

SITE = None
RENDER = None

# (seed, frame, width, height, scale, what it shows). width x height are CSS pixels; the canvas
# and the screenshot have scale times as many device pixels, and the renderer draws at that size.
FRAME_CASES = [
    (879, 1, 320, 240, 1, "the first frame: no turn"),
    (879, 5000, 320, 240, 1, "turned"),
    (1117, 40001, 200, 200, 1, "turned, in a square window, fourth cycle's colour"),
    (879, 88251, 640, 360, 1, "500 frames into the second cycle: its colour, 16:9"),
    (2, 123457, 150, 300, 1, "a tall window"),
    (879, 5000, 160, 120, 2, "a display scaled by 2: one device pixel per line"),
]


def render_reference(folder, seed, frame, width, height):
    path = os.path.join(folder, "seed%d_frame%d_%dx%d.png" % (seed, frame, width, height))
    subprocess.run([RENDER, "--seed", str(seed), "--frame", str(frame), "--size",
                    "%dx%d" % (width, height), "-o", path], check=True)
    return pictures.decode_png(pathlib.Path(path).read_bytes())


class BrowserCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Browser()
        cls.scratch = tempfile.TemporaryDirectory(prefix="vortigrid-page-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.scratch.cleanup()

    def page_url(self, query):
        raise NotImplementedError

    def open(self, query, width=320, height=240, scale=1):
        self.browser.set_viewport(width, height, scale)
        self.browser.open(self.page_url(query))

    def assert_draws_like_renderer(self, seed, frame, width, height, scale=1):
        self.open("?seed=%d&frame=%d" % (seed, frame), width, height, scale)
        self.assertEqual(self.browser.wait_for_frame(), frame, self.browser.message())
        shot = pictures.decode_png(self.browser.screenshot_png())
        expected = render_reference(self.scratch.name, seed, frame, width * scale,
                                    height * scale)
        counts = pictures.compare(shot, expected)
        if os.environ.get("VORTIGRID_PAGE_COUNTS"):
            print(seed, frame, width, height, scale, counts, file=sys.stderr)
        self.assertEqual(pictures.agreement_problems(counts), [], counts)


class FrameCases:
    def test_frames_agree_with_the_renderer(self):
        for seed, frame, width, height, scale, what in FRAME_CASES:
            with self.subTest(seed=seed, frame=frame, size="%dx%d@%d" % (width, height, scale),
                              what=what):
                self.assert_draws_like_renderer(seed, frame, width, height, scale)


class Served(BrowserCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = browser.Server(SITE)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        super().tearDownClass()

    def page_url(self, query):
        return self.server.url("index.html" + query)


class ServedFrames(FrameCases, Served):
    pass


class FileFrames(FrameCases, BrowserCase):
    def page_url(self, query):
        return pathlib.Path(SITE, "index.html").resolve().as_uri() + query


class Behaviour(Served):
    def sample(self):
        """(data-frame, performance.now()) read together in the page."""
        frame, now = self.browser.driver.execute_script(
            "return [Number(document.documentElement.dataset.frame || 0), performance.now()];")
        return frame, now

    def test_animates_at_the_savers_pace_and_catches_up_only_a_little(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        first_shot = self.browser.screenshot_png()
        time.sleep(0.3)
        frame0, now0 = self.sample()
        time.sleep(2)
        frame1, now1 = self.sample()
        rate = (frame1 - frame0) / (now1 - now0) * 1000
        self.assertGreater(rate, 90, "frames per second of the page's clock")
        self.assertLess(rate, 110, "frames per second of the page's clock")
        self.assertNotEqual(self.browser.screenshot_png(), first_shot, "the picture changes")

        # A stall of 600 ms (60 frames' worth) on the page's own thread: afterwards the motion
        # goes on from where it was, a few frames on, instead of racing to make up the time.
        before, stall_end = self.browser.driver.execute_script(
            "var frame = Number(document.documentElement.dataset.frame);"
            "var end = performance.now() + 600; while (performance.now() < end) {}"
            "return [frame, performance.now()];")
        time.sleep(0.3)
        after, now = self.sample()
        paced = (now - stall_end) / 10
        self.assertGreater(after - before, paced - 10, "it goes on after the stall")
        self.assertLess(after - before, paced + 5 + 10,
                        "at most 5 frames caught up (60 would be racing)")

    def test_each_bad_parameter_is_named_with_its_range(self):
        seed_range = "seed must be a whole number from 0 to 4294967295"
        frame_range = "frame must be a whole number from 1 to 100000000"
        cases = [
            ("?seed=abc", seed_range),
            ("?seed=", seed_range),
            ("?seed=-1", seed_range),
            ("?seed=%2B5", seed_range),  # "+5"
            ("?seed=1e3", seed_range),
            ("?seed=4294967296", seed_range),
            ("?seed=99999999999999999999999", seed_range),
            ("?seed=12&frame=0", frame_range),
            ("?frame=100000001", frame_range),
            ("?frame=12x", frame_range),
            ("?frame=%20%207", frame_range),  # "  7"
            ("?frame=<b>5</b>", frame_range),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.open(query)
                message = self.browser.wait_for(
                    "var m = document.getElementById('message');"
                    "return m && !m.hidden ? m.textContent : null;", timeout=10)
                self.assertIsNotNone(message, "no message")
                self.assertIn(expected, message)
                self.assertIsNone(self.browser.frame(), "nothing is drawn")
                self.assertTrue(self.browser.driver.execute_script(
                    "return document.getElementById('lattice').hidden;"), "the canvas goes")
                self.assertFalse(self.browser.driver.execute_script(
                    "return !!document.querySelector('#message b');"), "the value is text")
                logged = [entry["message"] for entry in self.browser.driver.get_log("browser")]
                self.assertTrue(any(expected in line for line in logged), logged)
        # The ends of the ranges are good values.
        self.open("?seed=4294967295&frame=1")
        self.assertEqual(self.browser.wait_for_frame(), 1, self.browser.message())
        self.open("?seed=0&frame=2")
        self.assertEqual(self.browser.wait_for_frame(), 2, self.browser.message())

    def test_a_browser_without_webgl_is_told_so(self):
        added = self.browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=(
            "var getContext = HTMLCanvasElement.prototype.getContext;"
            "HTMLCanvasElement.prototype.getContext = function (kind) {"
            "  return /webgl/.test(kind) ? null : getContext.apply(this, arguments); };"))
        try:
            self.open("?seed=879")
            message = self.browser.wait_for(
                "var m = document.getElementById('message');"
                "return m && !m.hidden ? m.textContent : null;", timeout=10)
        finally:
            self.browser.cdp("Page.removeScriptToEvaluateOnNewDocument",
                             identifier=added["identifier"])
        self.assertIsNotNone(message)
        self.assertIn("WebGL", message)
        self.assertIsNone(self.browser.frame())

    def test_reduced_motion_shows_the_still_first_frame_until_a_click(self):
        self.browser.set_reduced_motion(True)
        try:
            self.open("?seed=879")
            self.assertEqual(self.browser.wait_for_frame(), 1, self.browser.message())
            time.sleep(0.5)
            self.assertEqual(self.browser.frame(), 1, "still")
            self.browser.driver.find_element("id", "lattice").click()
            moved = self.browser.wait_for(
                "return Number(document.documentElement.dataset.frame) > 20;", timeout=5)
            self.assertTrue(moved, "the first click starts the motion")
            self.assertFalse(self.browser.driver.execute_script(
                "return !!document.fullscreenElement;"), "rather than full screen")
        finally:
            self.browser.set_reduced_motion(False)

    def test_a_click_or_f_shows_it_full_screen_without_the_cursor(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        full = "return !!document.fullscreenElement;"
        self.browser.driver.find_element("id", "lattice").click()
        self.assertTrue(self.browser.wait_for(full, 5), "a click shows it full screen")
        self.assertEqual(self.browser.driver.execute_script(
            "return getComputedStyle(document.getElementById('lattice')).cursor;"), "none")
        body = self.browser.driver.find_element("tag name", "body")
        body.send_keys("f")
        self.assertTrue(self.browser.wait_for("return !document.fullscreenElement;", 5),
                        "F leaves full screen")
        self.assertNotEqual(self.browser.driver.execute_script(
            "return getComputedStyle(document.getElementById('lattice')).cursor;"), "none")
        body.send_keys("F")
        self.assertTrue(self.browser.wait_for(full, 5), "F shows it full screen")

    def test_a_resize_gives_a_canvas_of_the_new_size_and_the_same_view(self):
        self.open("?seed=879&frame=5000", 320, 240)
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        # The second changes only the display's scale, as moving to another screen does.
        for width, height, scale in [(500, 300, 1), (500, 300, 2), (250, 400, 2)]:
            with self.subTest(size="%dx%d@%d" % (width, height, scale)):
                self.browser.set_viewport(width, height, scale)
                size = self.browser.wait_for(
                    "var c = document.getElementById('lattice');"
                    "return c.width == %d && c.height == %d ? [c.width, c.height] : null;"
                    % (width * scale, height * scale), timeout=5)
                self.assertEqual(size, [width * scale, height * scale])
                time.sleep(0.2)  # the redrawn frame reaches the screen
                shot = pictures.decode_png(self.browser.screenshot_png())
                expected = render_reference(self.scratch.name, 879, 5000, width * scale,
                                            height * scale)
                counts = pictures.compare(shot, expected)
                self.assertEqual(pictures.agreement_problems(counts), [], counts)


def main():
    global SITE, RENDER
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--render", required=True)
    known, rest = parser.parse_known_args()
    SITE, RENDER = known.site, known.render
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
