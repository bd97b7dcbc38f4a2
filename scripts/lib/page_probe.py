#!/usr/bin/env python3
"""page_probe.py SITE PROBE_SITE LOADS

Measures the page in headless Chromium at 1920 x 1080 and prints plain records, one a line:
  page_size index_bytes=... script_bytes=... total_bytes=...
  page_load run=N ms=...     the page served by python3 -m http.server, from the start of the
                             navigation (performance.now() = 0) to the first frame's data-frame
  page_frame batch=N frames=10 ms_per_frame=...
                             frames drawn with the page's WebGL code and finished (glFinish and
                             a one-pixel read), by bench/web_probe.cpp: 20 batches of 10 frames
                             after 2 of warm-up
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "web", "support"))
import browser  # noqa: E402

# Notes the page's clock when data-frame first appears, from the very start of the document.
FIRST_FRAME_CLOCK = """
new MutationObserver(function (records, observer) {
  if (document.documentElement && document.documentElement.dataset.frame) {
    window.firstFrameAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {subtree: true, attributes: true, attributeFilter: ["data-frame"]});
"""


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    site, probe_site, loads = argv[0], argv[1], int(argv[2])
    index = os.path.getsize(os.path.join(site, "index.html"))
    script = os.path.getsize(os.path.join(site, "vortigrid.js"))
    print("page_size index_bytes=%d script_bytes=%d total_bytes=%d" % (index, script,
                                                                       index + script))
    chromium = browser.Browser()
    server = browser.Server(site)
    probe_server = browser.Server(probe_site)
    try:
        chromium.set_viewport(1920, 1080)
        chromium.cdp("Page.addScriptToEvaluateOnNewDocument", source=FIRST_FRAME_CLOCK)
        for run in range(1, loads + 1):
            chromium.open(server.url("index.html?seed=879"))
            at = chromium.wait_for("return window.firstFrameAt || null;")
            if at is None:
                sys.exit("page_probe: no first frame (%s)" % chromium.message())
            print("page_load run=%d ms=%.1f" % (run, at), flush=True)
        chromium.open(probe_server.url("web_probe.html"))
        done = chromium.wait_for("return document.documentElement.dataset.done || null;", 120)
        if done != "ok":
            sys.exit("page_probe: the frame probe ended with %r" % done)
        print(chromium.driver.execute_script(
            "return document.getElementById('records').textContent;").strip())
    finally:
        probe_server.close()
        server.close()
        chromium.close()


if __name__ == "__main__":
    main(sys.argv[1:])
