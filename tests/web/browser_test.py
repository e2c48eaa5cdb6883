"""The page in a real browser: headless Chromium opens the served page with the testing hook, and its
screenshot's frame region (rows 30 to 704) equals kalvor_render --span 4's frame for that state in RGB, with the
strip outside the label grey before the first Space and black after; models chosen through the file input
replace the loaded one (same frames as the native renderer started on them) and a bad file shows the error
text and leaves the page usable; the running page keeps its keys from the browser and stops on Escape.
Prints the page's first-frame time.

Usage: browser_test.py --render KALVOR_RENDER --web-build DIR --source DIR --test-models DIR --shared-models DIR"""
import argparse
import functools
import http.server
import os
import sys
import tempfile
import threading

from devtools import Browser
from web_support import FRAME_HEIGHT, FRAME_WIDTH, add_common_arguments, find_program, native_outputs, skip

STRIP_HEIGHT = 30
LABEL_X, LABEL_Y = 10, 10
LABEL_ROOM = 400  # wider than any mode name in the page's font
GREY, BLACK = bytes([200, 200, 200]), bytes([0, 0, 0])
ERROR_TEXT = "Not an 3ds file or read error."
SEED = 99

# (keys, frames): the start mode, then two others reached with Space, with a key of each kind.
HOOK_STATES = [
    ([], 4),
    (["Space", "F5", "F1"], 6),
    (["Space", "Space", "Space", "Space", "Space", "Tab", "F7", "F3"], 3),
]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def native_rgb(render, model, keys, frames, work):
    """The native frame as RGB bytes (its pixels are blue, green, red, alpha)."""
    raw = native_outputs(render, model, keys, frames, SEED, work, outputs=("raw",))["raw"]
    rgb = bytearray(len(raw) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    return bytes(rgb)


def frame_rows(rgb):
    return [rgb[y * FRAME_WIDTH * 3:(y + 1) * FRAME_WIDTH * 3] for y in range(FRAME_HEIGHT)]


class PageCheck:
    def __init__(self, browser, base, render, work):
        self.browser, self.base, self.render, self.work = browser, base, render, work
        self.failures = []

    def fail(self, text):
        print("FAIL:", text)
        self.failures.append(text)

    def open(self, query):
        # The old page's title goes first, so that its "done" cannot pass for the new page's.
        self.browser.evaluate("document.title = ''")
        self.browser.command("Page.navigate", url=f"{self.base}/index.html?{query}")
        self.browser.wait_for("document.title === 'done'")

    def check_frame(self, what, model, keys, frames, strip):
        width, height, rows = self.browser.screenshot()
        if (width, height) != (FRAME_WIDTH, STRIP_HEIGHT + FRAME_HEIGHT):
            self.fail(f"{what}: screenshot is {width} x {height}")
            return
        expected = frame_rows(native_rgb(self.render, model, keys, frames, self.work))
        wrong = [y for y in range(FRAME_HEIGHT) if rows[STRIP_HEIGHT + y] != expected[y]]
        if wrong:
            self.fail(f"{what}: {len(wrong)} frame rows differ from kalvor_render, first row {wrong[0]}")
        label = [(x, y) for y in range(LABEL_Y, STRIP_HEIGHT) for x in range(LABEL_X, LABEL_X + LABEL_ROOM)]
        outside = [rows[y][x * 3:x * 3 + 3] for y in range(STRIP_HEIGHT) for x in range(FRAME_WIDTH)
                   if not (LABEL_Y <= y and LABEL_X <= x < LABEL_X + LABEL_ROOM)]
        if any(p != strip for p in outside):
            self.fail(f"{what}: the strip outside the label is not {'grey' if strip == GREY else 'black'}")
        if not any(rows[y][x * 3:x * 3 + 3] == bytes([255, 255, 255]) for x, y in label):
            self.fail(f"{what}: no label drawn")

    def choose_file(self, path):
        self.browser.evaluate("document.title = ''")
        document = self.browser.command("DOM.getDocument")
        node = self.browser.command("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#file")
        self.browser.command("DOM.setFileInputFiles", files=[path], nodeId=node["nodeId"])
        self.browser.wait_for("document.title === 'done'")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser)
    args = parser.parse_args()
    chromium = find_program("KALVOR_CHROMIUM", "chromium")
    if chromium is None:
        skip("chromium not found (set KALVOR_CHROMIUM)")
    if not os.path.isfile(os.path.join(args.web_build, "kalvor_web.wasm")):
        skip(f"{args.web_build} holds no web build (emcc not found)")
    samples = os.path.join(os.path.abspath(args.source), "samples")  # the browser reads files by absolute path
    torus, sphere, still_life = (os.path.join(samples, n) for n in ("torus.3ds", "sphere.3ds", "still_life.3ds"))

    server = serve(args.web_build)
    browser = Browser(chromium)
    try:
        with tempfile.TemporaryDirectory() as work:
            base = f"http://127.0.0.1:{server.server_address[1]}"
            page = PageCheck(browser, base, args.render, work)
            browser.command("Emulation.setDeviceMetricsOverride", width=FRAME_WIDTH,
                            height=STRIP_HEIGHT + FRAME_HEIGHT, deviceScaleFactor=1, mobile=False)

            for keys, frames in HOOK_STATES:
                page.open(f"model=samples/torus.3ds&keys={','.join(keys)}&frames={frames}&seed={SEED}&embed=1")
                page.check_frame(f"keys '{' '.join(keys)}', {frames} frames", torus, keys, frames,
                                 BLACK if "Space" in keys else GREY)

            # Files chosen after the first frame: each presents one more frame of the new model.
            page.open(f"model=samples/torus.3ds&frames=1&embed=1")
            page.choose_file(sphere)
            page.check_frame("sphere.3ds through the file input", sphere, [], 2, GREY)
            bad = os.path.join(work, "bad.3ds")
            with open(bad, "wb") as f:
                f.write(b"not a model at all")
            page.choose_file(bad)
            shown = browser.evaluate("document.getElementById('message').textContent")
            if shown != ERROR_TEXT:
                page.fail(f"a bad file shows {shown!r}, not {ERROR_TEXT!r}")
            page.choose_file(still_life)
            page.check_frame("still_life.3ds after the bad file", still_life, [], 3, GREY)
            if browser.evaluate("document.getElementById('message').textContent"):
                page.fail("the error text stays after a good file")

            # The ordinary page: the frame loop on animation frames, timed from the start of loading.
            browser.evaluate("document.title = ''")
            browser.command("Page.navigate", url=f"{base}/")
            browser.wait_for("window.kalvorFirstFrameMs !== undefined")
            print(f"first frame {browser.evaluate('window.kalvorFirstFrameMs'):.0f} ms after the page started loading")
            # Keys into the running loop: the page keeps every one from the browser (F5 would reload, F3
            # search, Tab move the focus), and Escape stops the loop and says so.
            browser.evaluate("window.kalvorKeys = []; window.addEventListener('keydown', "
                             "(e) => kalvorKeys.push(e.code + (e.defaultPrevented ? '' : ' reached the browser')))")
            keys = (("F5", 116), ("F3", 114), ("Tab", 9), ("Space", 32), ("NumpadAdd", 107), ("Escape", 27))
            for key, code in keys:
                for kind in ("rawKeyDown", "keyUp"):
                    browser.command("Input.dispatchKeyEvent", type=kind, code=key, windowsVirtualKeyCode=code,
                                    key=" " if key == "Space" else key)
            browser.wait_for("document.getElementById('status').textContent.includes('stopped (Escape)')")
            seen = browser.evaluate("kalvorKeys")
            if seen != [key for key, _ in keys]:
                page.fail(f"keys seen by the page: {seen}")
            if browser.evaluate("document.activeElement.id") != "view":
                page.fail("Tab moved the focus off the canvas")
    finally:
        browser.close()
        server.shutdown()
    print(f"{len(page.failures)} failures")
    return 1 if page.failures else 0


if __name__ == "__main__":
    sys.exit(main())
