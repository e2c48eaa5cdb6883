"""The page in a real browser: headless Chromium opens the served page with the testing hook, and its
screenshot's frame region (rows 30 to 704) equals kalvor_render --span 4's frame for that state in RGB.

--part page (one thread, a server without isolation headers): the hook's states, with the strip outside the
label grey before the first Space and black after; models chosen through the file input; a bad file and a bad
URL show the error text and keep the last model; a cut model shows the desktop's warning; Home, I, F12 (the
downloaded PNG is the frame), Ctrl+O (the file chooser); the running page keeps its keys from the browser,
pauses on Escape and resumes on a key, a click or the button, with the live rate or "paused" in its status; the
layout at 1200 x 800 (no horizontal scrolling, the controls in view) and at a phone's size.
--part threads: the threaded module at 4 threads under the isolation headers of scripts/web_serve.py.
--part touch: the touch buttons and pinch zoom, through the debugging protocol's touch events.
--part site: the static folder served by python3 -m http.server (no headers): the page works at once, and
after the service worker's one reload it runs threaded.
Prints the page's first-frame time.

Usage: browser_test.py --part PART --render KALVOR_RENDER --web-build SITE --source DIR --test-models DIR
                       --shared-models DIR [--shots DIR]"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time

from devtools import Browser, read_png
from web_support import (FRAME_HEIGHT, FRAME_WIDTH, add_common_arguments, built_or_skip, native_outputs,
                         program_or_skip)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from web_serve import serve_in_background  # noqa: E402

STRIP_HEIGHT = 30
WINDOW_HEIGHT = STRIP_HEIGHT + FRAME_HEIGHT
LABEL_X, LABEL_Y = 10, 10
LABEL_ROOM = 300  # wider than any mode name in the page's font, short of the info line
INFO_X = 330
GREY, BLACK, WHITE = bytes([200, 200, 200]), bytes([0, 0, 0]), bytes([255, 255, 255])
ERROR_TEXT = "Not an 3ds file or read error."
SEED = 99
# Virtual key codes of the keys the tests press.
KEYS = {"Space": 32, "Tab": 9, "F3": 114, "F5": 116, "F12": 123, "Home": 36, "KeyI": 73, "KeyO": 79,
        "NumpadAdd": 107, "Escape": 27}

# (keys, frames): the start mode, then two others reached with Space, with a key of each kind.
HOOK_STATES = [
    ([], 4),
    (["Space", "F5", "F1"], 6),
    (["Space", "Space", "Space", "Space", "Space", "Tab", "F7", "F3"], 3),
]


def native_rgb(render, model, keys, frames, work, size=None):
    """The native frame as RGB bytes (its pixels are blue, green, red, alpha)."""
    raw = native_outputs(render, model, keys, frames, SEED, work, outputs=("raw",), size=size)["raw"]
    rgb = bytearray(len(raw) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    return bytes(rgb)


def frame_rows(rgb, width=FRAME_WIDTH, height=FRAME_HEIGHT):
    return [rgb[y * width * 3:(y + 1) * width * 3] for y in range(height)]


class PageCheck:
    def __init__(self, browser, base, args, work):
        self.browser, self.base, self.render, self.work = browser, base, args.render, work
        self.shots = args.shots
        self.failures = []

    def fail(self, text):
        print("FAIL:", text)
        self.failures.append(text)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def window(self, width, height, mobile=False):
        self.browser.command("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                             mobile=mobile)

    def open(self, query, done="document.title === 'done'"):
        # The old page's title goes first, so that its "done" cannot pass for the new page's.
        self.evaluate("document.title = ''")
        self.browser.command("Page.navigate", url=f"{self.base}/index.html?{query}")
        self.browser.wait_for(done)

    def press(self, code, modifiers=0, key=None):
        for kind in ("rawKeyDown", "keyUp"):
            self.browser.command("Input.dispatchKeyEvent", type=kind, code=code, windowsVirtualKeyCode=KEYS[code],
                                 modifiers=modifiers, key=key or code)

    def held_key(self, code, **extra):
        """A key command in the hook's held state: one more frame, then "done"."""
        self.evaluate("document.title = ''")
        self.press(code, **extra)
        self.browser.wait_for("document.title === 'done'")

    def canvas(self):
        """The canvas's place in the window and its size: (x, y, width, height) in pixels."""
        return tuple(self.evaluate("(() => { const c = document.getElementById('view'); "
                                   "const r = c.getBoundingClientRect(); "
                                   "return [Math.round(r.left), Math.round(r.top), c.width, c.height]; })()"))

    def check_frame(self, what, model, keys, frames, strip=None, covered=None):
        """The screenshot's frame region (below the canvas's strip) against the native frame of the canvas's
        size; the strip outside the label is `strip` unless None; `covered`: (top, bottom) rows of the frame
        region not compared. Returns the canvas's rows."""
        x0, y0, width, height = self.canvas()
        frame_height = height - STRIP_HEIGHT
        shot_width, shot_height, shot = self.browser.screenshot()
        if x0 < 0 or y0 < 0 or x0 + width > shot_width or y0 + height > shot_height:
            self.fail(f"{what}: the {width} x {height} canvas at ({x0}, {y0}) is not inside the "
                      f"{shot_width} x {shot_height} window")
            return []
        if self.evaluate("getComputedStyle(document.getElementById('view')).width") != f"{width}px":
            self.fail(f"{what}: the canvas is scaled, not shown pixel for pixel")
        rows = [row[x0 * 3:(x0 + width) * 3] for row in shot[y0:y0 + height]]
        size = None if (width, frame_height) == (FRAME_WIDTH, FRAME_HEIGHT) else (width, frame_height)
        expected = frame_rows(native_rgb(self.render, model, keys, frames, self.work, size), width, frame_height)
        compared = [y for y in range(frame_height) if covered is None or not covered[0] <= y < covered[1]]
        wrong = [y for y in compared if rows[STRIP_HEIGHT + y] != expected[y]]
        if wrong:
            self.fail(f"{what}: {len(wrong)} frame rows differ from kalvor_render, first row {wrong[0]}")
        if strip is not None:
            outside = [rows[y][x * 3:x * 3 + 3] for y in range(STRIP_HEIGHT) for x in range(width)
                       if not (LABEL_Y <= y and LABEL_X <= x < LABEL_X + LABEL_ROOM)]
            if any(p != strip for p in outside):
                self.fail(f"{what}: the strip outside the label is not {'grey' if strip == GREY else 'black'}")
        if not self.white_in(rows, LABEL_X, LABEL_X + LABEL_ROOM):
            self.fail(f"{what}: no label drawn")
        return rows

    @staticmethod
    def white_in(rows, x0, x1):
        return any(rows[y][x * 3:x * 3 + 3] == WHITE for y in range(LABEL_Y, STRIP_HEIGHT) for x in range(x0, x1))

    def choose_file(self, *paths):
        self.evaluate("document.title = ''")
        document = self.browser.command("DOM.getDocument")
        node = self.browser.command("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#file")
        self.browser.command("DOM.setFileInputFiles", files=list(paths), nodeId=node["nodeId"])
        self.browser.wait_for("document.title === 'done'")

    def text(self, element_id):
        return self.evaluate(f"document.getElementById('{element_id}').textContent")

    def shot(self, name):
        """A screenshot as a person sees the page, for the record (--shots)."""
        if not self.shots:
            return
        import base64
        os.makedirs(self.shots, exist_ok=True)
        data = base64.b64decode(self.browser.command("Page.captureScreenshot", format="png")["data"])
        with open(os.path.join(self.shots, name), "wb") as f:
            f.write(data)


def page_part(page, args, samples, work):
    browser = page.browser
    torus, sphere, still_life = (os.path.join(samples, n) for n in ("torus.3ds", "sphere.3ds", "still_life.3ds"))
    page.window(FRAME_WIDTH, WINDOW_HEIGHT)
    for keys, frames in HOOK_STATES:
        page.open(f"model=samples/torus.3ds&keys={','.join(keys)}&frames={frames}&seed={SEED}&embed=1&threads=1")
        page.check_frame(f"keys '{' '.join(keys)}', {frames} frames", torus, keys, frames,
                         BLACK if "Space" in keys else GREY)
    if page.evaluate("document.getElementById('view').dataset.threads") != "1":
        page.fail("threads=1 does not give one thread")

    # The frame follows the window: embedded, the whole window below the strip; held, a new size shows one more
    # frame, its zoom kept as a resized window keeps it (kalvor_render starts at that size: the same frame when
    # the size comes before the first frame).
    page.window(641, 393)
    page.open(f"model=samples/torus.3ds&keys=Space&frames=3&seed={SEED}&embed=1&threads=1")
    if page.canvas() != (0, 0, 641, 393):
        page.fail(f"embedded in a 641 x 393 window the canvas is {page.canvas()}")
    page.check_frame("a 641 x 363 frame", torus, ["Space"], 3, BLACK)
    page.window(FRAME_WIDTH, WINDOW_HEIGHT)
    browser.wait_for("document.getElementById('view').width === 1200 && document.title === 'done'")
    if page.canvas() != (0, 0, FRAME_WIDTH, WINDOW_HEIGHT):
        page.fail(f"after the window grew to 1200 x 705 the canvas is {page.canvas()}")

    # Files chosen after the first frame: each presents one more frame of the new model.
    page.open("model=samples/torus.3ds&frames=1&embed=1&threads=1")
    page.choose_file(sphere)
    page.check_frame("sphere.3ds through the file input", sphere, [], 2, GREY)
    bad = os.path.join(work, "bad.3ds")
    with open(bad, "wb") as f:
        f.write(b"not a model at all")
    page.choose_file(bad)
    if page.text("message") != ERROR_TEXT:
        page.fail(f"a bad file shows {page.text('message')!r}, not {ERROR_TEXT!r}")
    page.choose_file(still_life)
    page.check_frame("still_life.3ds after the bad file", still_life, [], 3, GREY)
    if page.text("message") or not page.evaluate("document.getElementById('overlay').hidden"):
        page.fail("the error text stays after a good file")

    # Several files at once (a model and a file it names): the model is the one with a model's extension.
    extra = os.path.join(work, "textures.bin")
    with open(extra, "wb") as f:
        f.write(bytes(range(256)))
    page.choose_file(extra, sphere)
    page.check_frame("sphere.3ds chosen with a .bin beside it", sphere, [], 4, GREY)
    if page.evaluate("document.getElementById('view').dataset.model") != "sphere.3ds":
        page.fail("of a .bin and a .3ds, the .3ds is not the model")

    # A .gltf with its .bin, chosen together (the .bin first): the buffer reaches the reader by its name. Only
    # where kalvor_render reads glTF files.
    gltf = os.path.abspath(os.path.join(args.test_models, "nodes.gltf"))
    gltf_buffer = os.path.abspath(os.path.join(args.test_models, "nodes.bin"))
    if os.path.isfile(gltf) and subprocess.run([page.render, "--model", gltf, "--frames", "1", "--raw",
                                                os.path.join(work, "gltf.raw")], capture_output=True).returncode == 0:
        page.open("model=samples/torus.3ds&frames=1&embed=1&threads=1")
        page.choose_file(gltf_buffer, gltf)
        page.check_frame("nodes.gltf chosen with its .bin", gltf, [], 2, GREY)
    else:
        print("kalvor_render reads no nodes.gltf here: the page's .gltf and .bin case is left out")

    # A model from an address shows its progress, bytes of total.
    browser.command("Page.enable")
    script = browser.command("Page.addScriptToEvaluateOnNewDocument", source=(
        "window.kalvorProgress = []; new MutationObserver(() => { const p = document.getElementById('progress');"
        " if (p && p.textContent) kalvorProgress.push(p.textContent); }).observe(document, "
        "{ subtree: true, childList: true, characterData: true });"))
    page.open("model=samples/still_life.3ds&frames=1&embed=1&threads=1")
    size = os.path.getsize(still_life)
    shown = page.evaluate("kalvorProgress")
    if f"Loading still_life.3ds: {size} of {size} bytes" not in shown:
        page.fail(f"no progress of {size} bytes shown: {shown}")
    browser.command("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])

    # Home and I in the held state: each presents one more frame; the info line in the strip.
    page.open(f"model=samples/torus.3ds&keys=Space,F3,F3&frames=3&seed={SEED}&embed=1&threads=1")
    page.held_key("Home")
    page.check_frame("Home after two zooms", torus, ["Space", "F3", "F3", "Home"], 4, BLACK)
    page.held_key("KeyI", key="i")
    rows = page.check_frame("I", torus, ["Space", "F3", "F3", "Home"], 5)
    if not page.white_in(rows, INFO_X, len(rows[0]) // 3 if rows else 0):
        page.fail("I: no info line in the strip")
    page.held_key("KeyI", key="i")
    rows = page.check_frame("I again", torus, ["Space", "F3", "F3", "Home"], 6, BLACK)

    # F12 downloads the frame as a PNG under the desktop's screenshot name.
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    browser.command("Page.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    page.press("F12")
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not [n for n in os.listdir(downloads) if n.endswith(".png")]:
        time.sleep(0.05)
    names = [n for n in os.listdir(downloads) if n.endswith(".png")]
    if len(names) != 1 or not names[0].startswith("kalvor-") or len(names[0]) != len("kalvor-YYYYMMDD-HHMMSS.png"):
        page.fail(f"F12 downloaded {names}")
    else:
        time.sleep(0.2)
        with open(os.path.join(downloads, names[0]), "rb") as f:
            width, height, png_rows = read_png(f.read())
        expected = frame_rows(native_rgb(page.render, torus, ["Space", "F3", "F3", "Home"], 6, work))
        if (width, height) != (FRAME_WIDTH, FRAME_HEIGHT) or png_rows != expected:
            page.fail(f"F12's PNG ({width} x {height}) is not the frame")

    # Ctrl+O opens the file chooser.
    browser.command("Page.enable")
    browser.command("Page.setInterceptFileChooserDialog", enabled=True)
    browser.events.clear()
    page.press("KeyO", modifiers=2, key="o")
    page.evaluate("1")  # a round trip, so that the chooser's event has arrived
    if not any(method == "Page.fileChooserOpened" for method, _ in browser.events):
        page.fail("Ctrl+O opened no file chooser")
    browser.command("Page.setInterceptFileChooserDialog", enabled=False)

    # A bad URL after a good model: the message over the canvas, the model kept; and with no model at all.
    page.open(f"model=samples/torus.3ds&frames=2&seed={SEED}&embed=1&threads=1")
    page.evaluate("document.title = ''; document.getElementById('samples').add(new Option('missing', 'missing.3ds'));"
                  "document.getElementById('samples').value = 'missing.3ds';"
                  "document.getElementById('samples').dispatchEvent(new Event('change'))")
    page.browser.wait_for("document.title === 'done'")
    if page.text("message") != ERROR_TEXT or "404" not in page.text("cause"):
        page.fail(f"a bad URL shows {page.text('message')!r} / {page.text('cause')!r}")
    box = page.evaluate("(() => { const r = document.getElementById('overlay').getBoundingClientRect(); "
                        "return [Math.floor(r.top), Math.ceil(r.bottom)]; })()")
    page.check_frame("the last model kept after a bad URL", torus, [], 2, GREY,
                     covered=(box[0] - STRIP_HEIGHT, box[1] - STRIP_HEIGHT))
    page.open("model=samples/nothing_here.3ds&frames=1&threads=1")
    if page.text("message") != ERROR_TEXT or "nothing_here.3ds" not in page.text("cause"):
        page.fail(f"a bad first URL shows {page.text('message')!r} / {page.text('cause')!r}")
    if "Loading" in page.text("status"):
        page.fail(f"a bad first URL leaves the status at {page.text('status')!r}")

    # A model cut to the store: the desktop's warning line, without the desktop's option for a larger store (the
    # page has none).
    large = os.path.abspath(os.path.join(args.test_models, "large.3ds"))
    page.open("model=large.3ds&frames=1&threads=1")  # not in the site: a bad URL, then the file input
    page.choose_file(large)
    native = subprocess.run([page.render, "--model", large, "--frames", "1", "--raw", os.path.join(work, "cut.raw")],
                            capture_output=True, text=True)
    desktop = native.stderr.strip().split("': ", 1)[-1]
    expected = desktop.replace("; see --capacity)", ")")
    if expected == desktop:
        page.fail(f"the desktop's warning {desktop!r} names no store option")
    if not page.text("warning").startswith("Warning: 'large.3ds': ") or not page.text("warning").endswith(expected):
        page.fail(f"the cut model's warning is {page.text('warning')!r}, expected it to end {expected!r}")

    # Escape pauses the running loop: the frame shown is the native frame of its counter, and stays.
    page.open(f"model=samples/torus.3ds&seed={SEED}&embed=1&threads=1",
              done="window.kalvorShownFrame && window.kalvorShownFrame() > 5")
    page.press("Escape")
    browser.wait_for("document.getElementById('status').textContent.startsWith('paused')")
    shown = page.evaluate("window.kalvorShownFrame()")
    page.check_frame("paused", torus, [], shown + 1, GREY)
    page.press("Space", key=" ")  # resumes, and is not a key command
    browser.wait_for(f"window.kalvorShownFrame() > {shown} + 3")
    page.press("Escape")
    browser.wait_for("document.getElementById('status').textContent.startsWith('paused')")
    shown = page.evaluate("window.kalvorShownFrame()")
    page.check_frame("paused again after a key resumed", torus, [], shown + 1, GREY)

    # The ordinary page: the frame loop on animation frames, timed from the start of loading.
    page.window(FRAME_WIDTH, 800)
    page.evaluate("document.title = ''")
    browser.command("Page.navigate", url=f"{page.base}/?threads=1")
    browser.wait_for("window.kalvorFirstFrameMs !== undefined")
    print(f"first frame {page.evaluate('window.kalvorFirstFrameMs'):.0f} ms after the page started loading")
    # The layout at 1200 x 800: nothing wider than the window, the controls in view with the canvas focused.
    browser.wait_for("/^[1-9][0-9.]* frames per second/.test(document.getElementById('status').textContent)")
    page.shot("page-1200x800.png")
    bottom = page.evaluate("document.getElementById('view').getBoundingClientRect().bottom")
    if bottom > 800:
        page.fail(f"the canvas runs past the window's bottom at 1200 x 800 (to {bottom})")
    wide = page.evaluate("[document.documentElement.scrollWidth, innerWidth]")
    if wide[0] > wide[1]:
        page.fail(f"the page scrolls sideways at 1200 x 800: {wide[0]} pixels wide")
    page.evaluate("document.getElementById('view').focus(); scrollTo(0, 10000)")
    bar = page.evaluate("(() => { const r = document.getElementById('bar').getBoundingClientRect(); "
                        "return [r.top, r.bottom, innerHeight]; })()")
    if bar[0] < 0 or bar[1] > bar[2]:
        page.fail(f"the controls are out of view after scrolling: {bar}")
    if not page.evaluate("!!document.querySelector('h1') && document.querySelector('h1').textContent === 'kalvor'"):
        page.fail("no heading with the program's name")
    page.evaluate("scrollTo(0, 0)")
    # The full-screen button puts the picture alone on the screen, and takes it back.
    for want in ("stage", None):
        browser.command("Runtime.evaluate", expression="document.getElementById('fullscreen').click()",
                        userGesture=True)
        try:
            browser.wait_for(f"(document.fullscreenElement && document.fullscreenElement.id) === {want!r}"
                             if want else "!document.fullscreenElement", 5)
        except TimeoutError:
            page.fail(f"the full-screen button does not make {want or 'nothing'} full screen")

    # Keys into the running loop: the page keeps every one from the browser (F5 would reload, F3 search, Tab
    # move the focus, Home scroll, Ctrl+O open a file, F12 the tools), and Escape pauses.
    browser.command("Page.setInterceptFileChooserDialog", enabled=True)
    page.evaluate("window.kalvorKeys = []; window.addEventListener('keydown', "
                  "(e) => kalvorKeys.push(e.code + (e.defaultPrevented ? '' : ' reached the browser')))")
    keys = ["F5", "F3", "Tab", "Space", "NumpadAdd", "Home", "KeyI", "F12", "KeyO", "Escape"]
    for key in keys:
        page.press(key, modifiers=2 if key == "KeyO" else 0, key=" " if key == "Space" else None)
    browser.wait_for("document.getElementById('status').textContent.startsWith('paused')")
    seen = page.evaluate("kalvorKeys")
    if seen != keys:
        page.fail(f"keys seen by the page: {seen}")
    if page.evaluate("document.activeElement.id") != "view":
        page.fail("Tab moved the focus off the canvas")
    # Paused: no frame is drawn.
    shown = page.evaluate("window.kalvorShownFrame()")
    time.sleep(0.3)
    if page.evaluate("window.kalvorShownFrame()") != shown:
        page.fail("frames go on while paused")
    # A key, a click and the button each resume.
    for how in ("key", "click", "button"):
        if how == "key":
            page.press("Space", key=" ")
        elif how == "click":
            page.evaluate("document.getElementById('view').click()")
        else:
            page.evaluate("document.getElementById('pause').click()")
        try:
            browser.wait_for("document.getElementById('status').textContent.includes('frames per second')", 5)
        except TimeoutError:
            page.fail(f"a {how} does not resume the paused page: {page.text('status')!r}")
        before = page.evaluate("window.kalvorShownFrame()")
        browser.wait_for(f"window.kalvorShownFrame() !== {before}")
        page.press("Escape")
        browser.wait_for("document.getElementById('status').textContent.startsWith('paused')")
    browser.command("Page.setInterceptFileChooserDialog", enabled=False)

    # A phone's size, with a touch screen: nothing wider than the window.
    page.window(390, 844, mobile=True)
    browser.command("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.evaluate("document.title = ''")
    browser.command("Page.navigate", url=f"{page.base}/?threads=1")
    browser.wait_for("/^[1-9][0-9.]* frames per second/.test(document.getElementById('status').textContent)")
    page.shot("page-phone-390x844.png")
    wide = page.evaluate("[document.documentElement.scrollWidth, innerWidth]")
    if wide[0] > wide[1]:
        page.fail(f"the page scrolls sideways on a phone: {wide[0]} pixels wide at {wide[1]}")


def threads_part(page, args, samples, work):
    torus = os.path.join(samples, "torus.3ds")
    page.window(FRAME_WIDTH, WINDOW_HEIGHT)
    for keys, frames in HOOK_STATES:
        page.open(f"model=samples/torus.3ds&keys={','.join(keys)}&frames={frames}&seed={SEED}&embed=1&threads=4")
        if not page.evaluate("crossOriginIsolated"):
            page.fail("the page is not cross-origin isolated under the isolation headers")
            return
        threads = page.evaluate("document.getElementById('view').dataset.threads")
        if threads != "4":
            page.fail(f"threads=4 draws on {threads} threads")
        page.check_frame(f"4 threads, keys '{' '.join(keys)}', {frames} frames", torus, keys, frames,
                         BLACK if "Space" in keys else GREY)
    # The running loop on the threads: frames come and the status shows their rate.
    page.open(f"model=samples/torus.3ds&threads=4&seed={SEED}",
              done="document.getElementById('status').textContent.includes('frames per second')")
    page.browser.wait_for("window.kalvorShownFrame() > 3")
    print(f"threaded page: first frame {page.evaluate('window.kalvorFirstFrameMs'):.0f} ms after the page started "
          "loading")


def touch_part(page, args, samples, work):
    torus = os.path.join(samples, "torus.3ds")
    browser = page.browser
    browser.command("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.window(FRAME_WIDTH, WINDOW_HEIGHT)
    page.open(f"model=samples/torus.3ds&frames=2&seed={SEED}&embed=1&threads=1")
    if not page.evaluate("document.body.classList.contains('touch')"):
        page.fail("no touch buttons on a touch screen")
        return

    def touch(kind, points):
        browser.command("Input.dispatchTouchEvent", type=kind,
                        touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])

    def pinch(start, end, steps=12):
        """Two fingers about the frame's middle, from `start` to `end` pixels apart."""
        page.evaluate("document.title = ''")
        cx, cy = 600, 360
        touch("touchStart", [(cx - start / 2, cy), (cx + start / 2, cy)])
        for i in range(1, steps + 1):
            d = start + (end - start) * i / steps
            touch("touchMove", [(cx - d / 2, cy), (cx + d / 2, cy)])
        touch("touchEnd", [])

    # Spread from 100 to 150 pixels (1.5: two steps of 1.2 in), then pinch from 300 to 200 (two steps out, as
    # 300 / 1.2 / 1.2 = 208 is passed and a third at 174 is not).
    pinch(100, 150)
    browser.wait_for("window.kalvorShownFrame() === 3 && document.title === 'done'")
    page.check_frame("pinched out twice", torus, ["F3", "F3"], 4, GREY)
    pinch(300, 200)
    browser.wait_for("window.kalvorShownFrame() === 5 && document.title === 'done'")
    time.sleep(0.2)  # no third step comes
    if page.evaluate("window.kalvorShownFrame()") != 5:
        page.fail("pinching from 300 to 200 pixels made more than two zoom steps")
    page.check_frame("pinched in twice", torus, ["F3", "F3", "F4", "F4"], 6, GREY)

    # The buttons, shown as a person sees them (not embedded), each one key command.
    page.window(FRAME_WIDTH, 900)
    page.open(f"model=samples/torus.3ds&frames=1&seed={SEED}&threads=1")
    labels = page.evaluate("[...document.querySelectorAll('#touch button')].map((b) => b.textContent)")
    wanted = ["Mode", "Lights", "Object", "Mapping", "Texture", "Bumps", "Trail", "Zoom +", "Zoom −", "Home", "Info",
              "Pause"]
    if labels != wanted:
        page.fail(f"touch buttons {labels}")
    for label in ("Mode", "Mapping", "Zoom +"):
        page.evaluate("document.title = ''")
        rect = page.evaluate(f"(() => {{ const b = [...document.querySelectorAll('#touch button')]"
                             f".find((b) => b.textContent === '{label}'); const r = b.getBoundingClientRect();"
                             f" return [r.x + r.width / 2, r.y + r.height / 2]; }})()")
        touch("touchStart", [rect])
        touch("touchEnd", [])
        browser.wait_for("document.title === 'done'")
    # The frame of Space, F5 and F3 after the first, where the canvas is on this page and at its size.
    page.check_frame("the Mode, Mapping and Zoom + buttons", torus, ["Space", "F5", "F3"], 4, BLACK)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def site_part(page, args, samples, work):
    torus = os.path.join(samples, "torus.3ds")
    page.window(FRAME_WIDTH, WINDOW_HEIGHT)
    # Without headers the page works on one thread (threads=1 registers no service worker).
    page.open(f"model=samples/torus.3ds&keys=Space&frames=2&seed={SEED}&embed=1&threads=1")
    if page.evaluate("crossOriginIsolated || document.getElementById('view').dataset.threads !== '1'"):
        page.fail("a plain static host gives an isolated page, or more than one thread, at once")
    page.check_frame("the static folder, one thread", torus, ["Space"], 2, BLACK)
    # Asked for threads, it registers the service worker, whose one reload makes it threaded.
    page.open(f"model=samples/torus.3ds&frames=3&seed={SEED}&embed=1&threads=4",
              done="document.title === 'done' && crossOriginIsolated")
    threads = page.evaluate("document.getElementById('view').dataset.threads")
    if threads != "4":
        page.fail(f"after the service worker's reload the page draws on {threads} threads")
    page.check_frame("the static folder, threaded", torus, [], 3, GREY)
    # Relative addresses only: the same folder served under a sub-path works too.
    if page.evaluate("[...document.querySelectorAll('script[src]')]"
                     ".some((s) => s.getAttribute('src').startsWith('/'))"):
        page.fail("the page names a script by an absolute path")


PARTS = {"page": (page_part, "isolated-less"), "threads": (threads_part, "isolated"), "touch": (touch_part, "plain"),
         "site": (site_part, "http.server")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser)
    parser.add_argument("--part", choices=sorted(PARTS), required=True)
    parser.add_argument("--shots", help="folder for screenshots of the page as a person sees it")
    args = parser.parse_args()
    chromium = program_or_skip("KALVOR_CHROMIUM", "chromium")
    built_or_skip(os.path.join(args.web_build, "kalvor_web.wasm"))
    samples = os.path.join(os.path.abspath(args.source), "samples")  # the browser reads files by absolute path
    part, serving = PARTS[args.part]

    server = process = None
    if serving == "http.server":
        port = free_port()
        process = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                    args.web_build, str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
    else:
        server = serve_in_background(args.web_build, isolated=serving == "isolated")
        port = server.server_address[1]
    browser = Browser(chromium)
    page = None
    try:
        with tempfile.TemporaryDirectory() as work:
            page = PageCheck(browser, f"http://127.0.0.1:{port}", args, work)
            part(page, args, samples, work)
    finally:
        browser.close()
        if server:
            server.shutdown()
        if process:
            process.kill()
            process.wait()
    print(f"{len(page.failures)} failures")
    return 1 if page.failures else 0


if __name__ == "__main__":
    sys.exit(main())
