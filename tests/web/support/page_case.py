"""What the page's test files share: the engine and the site from the command line, a browser
for each test class, the page served or opened from file://, and its pictures held against
vortigrid-render's.

    TEST.py --engine chromium|firefox|webkit --site DIR --render PROGRAM [unittest arguments]

A class of cases written on PageCase (or Served) runs in whichever engine the command names;
vortigrid_page_tests() in tests/web/page/CMakeLists.txt registers it once for each engine it is
to run in. Cases for every engine use only what engine.Engine gives (self.browser); Chromium's
own (self.browser.cdp, self.browser.driver) belong in groups registered for Chromium alone.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

import browser
import pictures

ENGINE = None
SITE = None
RENDER = None


def render_reference(folder, seed, frame, width, height):
    path = os.path.join(folder, "seed%d_frame%d_%dx%d.png" % (seed, frame, width, height))
    subprocess.run([RENDER, "--seed", str(seed), "--frame", str(frame), "--size",
                    "%dx%d" % (width, height), "-o", path], check=True)
    return pictures.decode_png(pathlib.Path(path).read_bytes())


class PageCase(unittest.TestCase):
    """One browser of the command's engine for all the class's cases; the page from file://."""

    @classmethod
    def setUpClass(cls):
        cls.engine = ENGINE
        cls.browser = browser.start(ENGINE)
        cls.scratch = tempfile.TemporaryDirectory(prefix="vortigrid-page-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.scratch.cleanup()

    def file_url(self, query):
        return pathlib.Path(SITE, "index.html").resolve().as_uri() + query

    def page_url(self, query):
        return self.file_url(query)

    def open(self, query, width=520, height=390, scale=1, from_file=False):
        self.browser.set_viewport(width, height, scale)
        self.browser.open((self.file_url if from_file else self.page_url)(query))

    def assert_looks_like_renderer(self, seed, frame, width, height, scale=1):
        """The screenshot now against the renderer's frame at the canvas's device size."""
        shot = pictures.decode_png(self.browser.screenshot_png())
        expected = render_reference(self.scratch.name, seed, frame, width * scale,
                                    height * scale)
        counts = pictures.compare(shot, expected)
        if os.environ.get("VORTIGRID_PAGE_COUNTS"):
            print(self.engine, seed, frame, width, height, scale, counts, file=sys.stderr)
        self.assertEqual(pictures.agreement_problems(counts), [], counts)

    def assert_draws_like_renderer(self, seed, frame, width, height, scale=1, from_file=False):
        self.open("?seed=%d&frame=%d" % (seed, frame), width, height, scale, from_file)
        self.assertEqual(self.browser.wait_for_frame(), frame, self.browser.message())
        self.assert_looks_like_renderer(seed, frame, width, height, scale)

    def assert_resized_view(self, seed, frame, width, height, scale=1):
        """Resizes the open still of seed and frame: the canvas follows, the view stays."""
        self.browser.set_viewport(width, height, scale)
        size = self.browser.wait_for(
            "var c = document.getElementById('lattice');"
            "return c.width == %d && c.height == %d ? [c.width, c.height] : null;"
            % (width * scale, height * scale), timeout=5)
        self.assertEqual(size, [width * scale, height * scale])
        time.sleep(0.2)  # the redrawn frame reaches the screen
        self.assert_looks_like_renderer(seed, frame, width, height, scale)


class Served(PageCase):
    """The page from python3 -m http.server on 127.0.0.1, one server for the class."""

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


def main():
    global ENGINE, SITE, RENDER
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", choices=sorted(browser.ENGINES), default="chromium")
    parser.add_argument("--site", required=True)
    parser.add_argument("--render", required=True)
    known, rest = parser.parse_known_args()
    ENGINE, SITE, RENDER = known.engine, known.site, known.render
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
