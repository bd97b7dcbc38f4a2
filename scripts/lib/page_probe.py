#!/usr/bin/env python3
"""page_probe.py SITE PROBE_SITE LOADS

Measures the page in headless Chromium at 1920 x 1080 and prints plain records, one a line:
  page_size index_bytes=... script_bytes=... other_bytes=... total_bytes=...
                             everything a browser may fetch of the site (other: the manifest,
                             the icons, the service worker)
  page_load run=N ms=...     the page served by python3 -m http.server, from the start of the
                             navigation (performance.now() = 0) to the first frame's data-frame
  page_phases run=N document=... script=... wasm=... main=... context=... setup=... draw=...
                             where that load's time went, in ms: the browser's navigation until
                             the document starts; the script fetched, run and its WebAssembly
                             decoded; WebAssembly.instantiate (compile and instantiate); the
                             runtime until main asks for the context; the WebGL context; the
                             page's set-up (shaders, lines, canvas) until it asks for its first
                             animation frame; that frame's wait and drawing
  page_load_file run=N ms=...  the same load from file://
  page_frame batch=N frames=10 ms_per_frame=...
                             frames drawn with the page's WebGL code and finished (glFinish and
                             a one-pixel read), by bench/web_probe.cpp: 20 batches of 10 frames
                             after 2 of warm-up
"""
import os
import pathlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "web", "support"))
import browser  # noqa: E402

# Notes the page's clock when data-frame first appears, from the very start of the document, and
# on the way the moments between the phases: the browser's own functions the page calls are
# wrapped to note when they are called and when they return.
FIRST_FRAME_CLOCK = """
(function () {
  var at = window.pageClock = {document: performance.now()};
  var instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function () {
    at.instantiate = performance.now();
    return instantiate.apply(this, arguments).then(function (result) {
      at.instantiated = performance.now();
      return result;
    });
  };
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function () {
    if (at.context === undefined) at.context = performance.now();
    var context = getContext.apply(this, arguments);
    if (at.contextGiven === undefined) at.contextGiven = performance.now();
    return context;
  };
  var requestAnimationFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function () {
    if (at.firstAnimationFrame === undefined) at.firstAnimationFrame = performance.now();
    return requestAnimationFrame.apply(window, arguments);
  };
  new MutationObserver(function (records, observer) {
    if (document.documentElement && document.documentElement.dataset.frame) {
      window.firstFrameAt = at.frame = performance.now();
      observer.disconnect();
    }
  }).observe(document, {subtree: true, attributes: true, attributeFilter: ["data-frame"]});
})();
"""
# (name, from, to) of each phase, in the order they follow one another.
PHASES = [("document", None, "document"), ("script", "document", "instantiate"),
          ("wasm", "instantiate", "instantiated"), ("main", "instantiated", "context"),
          ("context", "context", "contextGiven"), ("setup", "contextGiven", "firstAnimationFrame"),
          ("draw", "firstAnimationFrame", "frame")]


def phases(run, at):
    fields = []
    for name, start, end in PHASES:
        fields.append("%s=%.1f" % (name, at[end] - (at[start] if start else 0)))
    return "page_phases run=%d %s" % (run, " ".join(fields))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    site, probe_site, loads = argv[0], argv[1], int(argv[2])
    index = os.path.getsize(os.path.join(site, "index.html"))
    script = os.path.getsize(os.path.join(site, "vortigrid.js"))
    # What a browser may fetch of the site, as the build lists it beside the site.
    with open(os.path.join(site, os.pardir, "site-files")) as listed:
        total = sum(os.path.getsize(os.path.join(site, name)) for name in listed.read().split())
    print("page_size index_bytes=%d script_bytes=%d other_bytes=%d total_bytes=%d"
          % (index, script, total - index - script, total))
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
            print(phases(run, chromium.driver.execute_script("return window.pageClock;")),
                  flush=True)
        page = pathlib.Path(site, "index.html").resolve().as_uri()
        for run in range(1, loads + 1):
            chromium.open(page + "?seed=879")
            at = chromium.wait_for("return window.firstFrameAt || null;")
            if at is None:
                sys.exit("page_probe: no first frame from file:// (%s)" % chromium.message())
            print("page_load_file run=%d ms=%.1f" % (run, at), flush=True)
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
