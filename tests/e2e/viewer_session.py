"""Runs a viewer on its own Xvfb display and drives it as a person would: xdotool keys, screenshots with
ImageMagick's import, the window manager's close request sent by hand (there is no window manager)."""

import ctypes
import ctypes.util
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from frame_size import FRAME_HEIGHT, FRAME_WIDTH  # noqa: E402

STRIP_HEIGHT = 30
CLIENT_WIDTH = FRAME_WIDTH
CLIENT_HEIGHT = FRAME_HEIGHT + STRIP_HEIGHT
STRIP_GREY = (200, 200, 200)

# Hang guards only: a step that has not happened by then has failed. Nothing measures speed.
WAIT_SECONDS = 120
POLL_SECONDS = 0.1
RETRY_SECONDS = 3


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Screenshot:
    """An RGB image of a window, 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def rows(self, first, count):
        return self.rgb[first * self.width * 3:(first + count) * self.width * 3]

    def frame_hash(self):
        """The hash of the rows below the strip: the frame of a window of this size."""
        return hashlib.sha256(self.rows(STRIP_HEIGHT, self.height - STRIP_HEIGHT)).hexdigest()

    def strip(self):
        return self.rows(0, STRIP_HEIGHT)

    def colours_in(self, x0, y0, x1, y1):
        return {self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)}


def frame_hash_of_raw(raw, width=FRAME_WIDTH, height=FRAME_HEIGHT):
    """The hash a screenshot's frame rows give for a blue-green-red-alpha frame buffer of width x height."""
    check(len(raw) == width * height * 4, "frame buffer of %d bytes" % len(raw))
    rgb = bytearray(width * height * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    return hashlib.sha256(rgb).hexdigest()


def load_reference(path, keys):
    with open(path) as f:
        table = json.load(f)
    check(keys in table, "no reference frames for keys %r in %s" % (keys, path))
    return table[keys]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class X11:
    """The little of libX11 the close request needs (python's standard library has no X binding)."""

    @staticmethod
    def send_delete_window(display_name, window):
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = lib.XOpenDisplay(display_name.encode())
        check(display, "cannot open display %s" % display_name)
        try:
            message = XClientMessageEvent()
            message.type = 33  # ClientMessage
            message.window = window
            message.message_type = lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            message.format = 32
            message.data[0] = lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            message.data[1] = 0  # CurrentTime
            event = XEvent()
            event.xclient = message
            check(lib.XSendEvent(display, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
            lib.XFlush(display)
        finally:
            lib.XCloseDisplay(display)


class Session:
    """One Xvfb display, at depth 24, for one test; the viewer started on it; both ended on exit."""

    def __init__(self, failure_image=None, screen="1280x1024"):
        self.failure_image = failure_image
        self.screen = screen
        self.home = tempfile.TemporaryDirectory(prefix="kalvor-e2e-")
        self.xvfb = None
        self.viewer = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen + "x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()  # written once the server accepts connections
        check(number.isdigit(), "Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, exc_type, *exc):
        if exc_type is not None and self.failure_image:
            os.makedirs(os.path.dirname(self.failure_image), exist_ok=True)
            self.save_screen(self.failure_image)
            print("screen at the failure: " + self.failure_image, file=sys.stderr)
        if self.viewer is not None and self.viewer.poll() is None:
            self.viewer.kill()
            self.viewer.wait()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
        self.home.cleanup()
        return False

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1", HOME=self.home.name,
                   XDG_CONFIG_HOME=os.path.join(self.home.name, "config"),
                   XDG_DATA_HOME=os.path.join(self.home.name, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home.name, "cache"))
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("KALVOR_FPS", None)
        return env

    def start(self, program, *args, cwd=None):
        self.viewer = subprocess.Popen([program, *args], env=self.env(), cwd=cwd, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
        return self.viewer

    def wait_exit(self):
        try:
            out, err = self.viewer.communicate(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the viewer did not end")
        return self.viewer.returncode, out.decode(errors="replace"), err.decode(errors="replace")

    def check_running(self):
        if self.viewer.poll() is not None:
            _, err = self.viewer.communicate()
            raise Failure("the viewer ended early with %d: %s"
                          % (self.viewer.returncode, (err or b"").decode(errors="replace")))

    # xdotool and friends
    def run(self, *command):
        done = subprocess.run(list(command), env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=WAIT_SECONDS)
        check(done.returncode == 0, "%s failed: %s" % (" ".join(command), done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def find_windows(self, classname, wait=True):
        """Visible windows whose class name (the first WM_CLASS string) is exactly `classname`."""
        args = ["search", "--onlyvisible", "--classname", "^%s$" % classname]
        if wait:
            self.check_running()
            args.insert(1, "--sync")
        try:
            done = subprocess.run(["xdotool", *args], env=self.env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.check_running()
            raise Failure("no visible window of class " + classname)
        return [int(w) for w in done.stdout.split()]

    def viewer_window(self):
        windows = self.find_windows("kalvor")
        check(len(windows) == 1, "expected one viewer window, found %r" % windows)
        return windows[0]

    def dialog_windows(self, program_name):
        """The GTK dialogs: GTK names their class after the program."""
        return self.find_windows(program_name, wait=False)

    def wait_for(self, what, probe):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            self.check_running()
            result = probe()
            if result:
                return result
            if time.monotonic() > deadline:
                raise Failure("gave up waiting for " + what)
            time.sleep(POLL_SECONDS)

    def wait_for_dialog(self, program_name, other_than=()):
        def probe():
            found = [w for w in self.dialog_windows(program_name) if w not in other_than]
            return found[0] if found else None
        return self.wait_for("a dialog", probe)

    def press(self, window, *keys):
        self.xdotool("windowfocus", "--sync", str(window))
        self.xdotool("key", *keys)

    def type_text(self, window, text):
        self.xdotool("windowfocus", "--sync", str(window))
        self.xdotool("type", "--delay", "30", text)

    def accept_dialog(self, dialog, program_name):
        """Enter in the dialog until it has gone: GTK may drop the first one while it still reads the folder
        of a path just typed."""
        def gone():
            return dialog not in self.dialog_windows(program_name)
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            self.press(dialog, "Return")
            retry = time.monotonic() + RETRY_SECONDS
            while time.monotonic() < retry:
                self.check_running()
                if gone():
                    return
                time.sleep(POLL_SECONDS)
            if time.monotonic() > deadline:
                raise Failure("the dialog did not take the path")

    def close(self, window):
        X11.send_delete_window(self.display, window)

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        info = self.run("xwininfo", "-id", str(window))
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))

    def property(self, window, name):
        return self.run("xprop", "-id", str(window), name).strip()

    def screenshot(self, window):
        _, _, width, height = self.geometry(window)
        rgb = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"], env=self.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT_SECONDS).stdout
        check(len(rgb) == width * height * 3, "screenshot of %d bytes for %dx%d" % (len(rgb), width, height))
        return Screenshot(width, height, rgb)

    def save_screen(self, path):
        """The whole screen as an image file, to look at after a failure."""
        subprocess.run(["import", "-window", "root", path], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT_SECONDS)

    def wait_for_screen(self, window, what, condition):
        """The first screenshot of `window` that meets `condition`."""
        def probe():
            shot = self.screenshot(window)
            return shot if condition(shot) else None
        return self.wait_for(what, probe)
