"""The page in a browser: its pictures against vortigrid-render's, its pace, its messages, its
resizing; in Chromium also the display's scale, reduced motion, a missing WebGL and full screen.

    page_test.py --engine chromium|firefox|webkit --site DIR --render PROGRAM [GROUP...]

Stills and Behaviour run in every engine, ChromiumOnly needs Chromium's DevTools protocol. Each
test class starts one browser for all its cases.
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from page_case import Served, main  # noqa: E402

# (seed, frame, width, height, what it shows), in CSS pixels at a scale of 1. Every engine can
# give these viewports: the other engines' windows are no narrower than their toolbars (about
# 450 to 500 pixels).
STILL_CASES = [
    (879, 1, 520, 390, "the first frame: no turn"),
    (879, 5000, 800, 600, "turned"),
    (1117, 40001, 520, 520, "turned, in a square window, fourth cycle's colour"),
    (879, 88251, 640, 360, "500 frames into the second cycle: its colour, 16:9"),
    (2, 123457, 500, 750, "a tall window"),
]

SEED_RANGE = "seed must be a whole number from 0 to 4294967295"
FRAME_RANGE = "frame must be a whole number from 1 to 100000000"
BAD_PARAMETERS = [
    ("?seed=abc", SEED_RANGE),
    ("?seed=", SEED_RANGE),
    ("?seed=-1", SEED_RANGE),
    ("?seed=%2B5", SEED_RANGE),  # "+5"
    ("?seed=1e3", SEED_RANGE),
    ("?seed=4294967296", SEED_RANGE),
    ("?seed=99999999999999999999999", SEED_RANGE),
    ("?seed=12&frame=0", FRAME_RANGE),
    ("?frame=100000001", FRAME_RANGE),
    ("?frame=12x", FRAME_RANGE),
    ("?frame=%20%207", FRAME_RANGE),  # "  7"
    ("?frame=<b>5</b>", FRAME_RANGE),
]


class Stills(Served):
    def test_frames_agree_with_the_renderer(self):
        for seed, frame, width, height, what in STILL_CASES:
            with self.subTest(seed=seed, frame=frame, size="%dx%d" % (width, height),
                              what=what):
                self.assert_draws_like_renderer(seed, frame, width, height)

    def test_frames_opened_from_a_file_agree_with_the_renderer(self):
        for seed, frame, width, height, what in STILL_CASES[1:3]:
            with self.subTest(seed=seed, frame=frame, size="%dx%d" % (width, height),
                              what=what):
                self.assert_draws_like_renderer(seed, frame, width, height, from_file=True)


class Behaviour(Served):
    def sample(self):
        """(data-frame, performance.now()) read together in the page."""
        return self.browser.run(
            "return [Number(document.documentElement.dataset.frame || 0), performance.now()];")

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
        before, stall_end = self.browser.run(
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
        self.browser.logged()  # what earlier cases logged is not this one's
        for query, expected in BAD_PARAMETERS:
            with self.subTest(query=query):
                self.open(query)
                message = self.browser.wait_for_message()
                self.assertIsNotNone(message, "no message")
                self.assertIn(expected, message)
                self.assertIsNone(self.browser.frame(), "nothing is drawn")
                self.assertTrue(self.browser.run(
                    "return document.getElementById('lattice').hidden;"), "the canvas goes")
                self.assertFalse(self.browser.run(
                    "return !!document.querySelector('#message b');"), "the value is text")
                logged = self.browser.logged()
                if logged is not None:  # only where the engine gives the console
                    self.assertTrue(any(expected in line for line in logged), logged)
        # The ends of the ranges are good values.
        self.open("?seed=4294967295&frame=1")
        self.assertEqual(self.browser.wait_for_frame(), 1, self.browser.message())
        self.open("?seed=0&frame=2")
        self.assertEqual(self.browser.wait_for_frame(), 2, self.browser.message())

    def test_a_resize_gives_a_canvas_of_the_new_size_and_the_same_view(self):
        self.open("?seed=879&frame=5000", 520, 390)
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        for width, height in [(800, 500), (500, 700)]:
            with self.subTest(size="%dx%d" % (width, height)):
                self.assert_resized_view(879, 5000, width, height)


class ChromiumOnly(Served):
    """What only Chromium's DevTools protocol can set: the display's scale, media features, a
    browser without WebGL; and full screen."""

    def test_a_display_scaled_by_2_draws_one_device_pixel_per_line(self):
        self.assert_draws_like_renderer(879, 5000, 160, 120, scale=2)

    def test_a_change_of_the_displays_scale_redraws_at_its_resolution(self):
        self.open("?seed=879&frame=5000", 320, 240)
        self.assertEqual(self.browser.wait_for_frame(), 5000, self.browser.message())
        # The first changes only the display's scale, as moving to another screen does.
        for width, height, scale in [(320, 240, 2), (250, 400, 2)]:
            with self.subTest(size="%dx%d@%d" % (width, height, scale)):
                self.assert_resized_view(879, 5000, width, height, scale)

    def test_a_browser_without_webgl_is_told_so(self):
        added = self.browser.cdp("Page.addScriptToEvaluateOnNewDocument", source=(
            "var getContext = HTMLCanvasElement.prototype.getContext;"
            "HTMLCanvasElement.prototype.getContext = function (kind) {"
            "  return /webgl/.test(kind) ? null : getContext.apply(this, arguments); };"))
        try:
            self.open("?seed=879")
            message = self.browser.wait_for_message()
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
            self.assertFalse(self.browser.run("return !!document.fullscreenElement;"),
                             "rather than full screen")
        finally:
            self.browser.set_reduced_motion(False)

    def test_a_click_or_f_shows_it_full_screen_without_the_cursor(self):
        self.open("?seed=879")
        self.assertIsNotNone(self.browser.wait_for_frame(), self.browser.message())
        full = "return !!document.fullscreenElement;"
        cursor = "return getComputedStyle(document.getElementById('lattice')).cursor;"
        self.browser.driver.find_element("id", "lattice").click()
        self.assertTrue(self.browser.wait_for(full, 5), "a click shows it full screen")
        self.assertEqual(self.browser.run(cursor), "none")
        body = self.browser.driver.find_element("tag name", "body")
        body.send_keys("f")
        self.assertTrue(self.browser.wait_for("return !document.fullscreenElement;", 5),
                        "F leaves full screen")
        self.assertNotEqual(self.browser.run(cursor), "none")
        body.send_keys("F")
        self.assertTrue(self.browser.wait_for(full, 5), "F shows it full screen")


if __name__ == "__main__":
    main()
