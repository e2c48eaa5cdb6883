#!/usr/bin/env python3
"""End-to-end scenarios of a desktop viewer under Xvfb, one per run: the window, the picture, the keys, closing,
the file dialog and the error message. Exit status 0 when the scenario passes."""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_session import (CLIENT_HEIGHT, CLIENT_WIDTH, STRIP_GREY, STRIP_HEIGHT, Failure, Session, check,  # noqa
                            load_reference)

CAPTIONS = {"kalvor_avx": "Orvendal AVX", "kalvor_sse2": "Orvendal SSE2"}
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
STRIP_CORNER = (CLIENT_WIDTH - 5, 5)  # far from the label


def label_of(shot):
    """The label's white box (left, top, right, bottom; inclusive) and the dark pixels inside it."""
    white = [(x, y) for y in range(STRIP_HEIGHT) for x in range(shot.width) if shot.pixel(x, y) == WHITE]
    check(white, "no label in the strip")
    xs, ys = [x for x, _ in white], [y for _, y in white]
    box = (min(xs), min(ys), max(xs), max(ys))
    ink = frozenset((x, y) for y in range(box[1], box[3] + 1) for x in range(box[0], box[2] + 1)
                    if sum(shot.pixel(x, y)) < 3 * 128)
    return box, ink


def check_label(shot):
    """Black text on a white box whose top-left corner is (10, 10), wider than the text by the trailing
    spaces of the 36-character name."""
    box, ink = label_of(shot)
    check(box[:2] == (10, 10), "label box at %r" % (box[:2],))
    check(box[3] < STRIP_HEIGHT, "label inside the strip")
    check(len(ink) > 50, "label text: %d dark pixels" % len(ink))
    check(box[2] - max(x for x, _ in ink) >= 12, "the trailing spaces must be drawn: box %r" % (box,))
    return box, ink


def showing_frame(shot, hashes):
    return shot.frame_hash() in hashes


INFO_X = 330  # where the info line starts


def info_pixels(shot):
    """The white pixels of the info line's box, right of the mode label."""
    return [(x, y) for y in range(STRIP_HEIGHT) for x in range(INFO_X, CLIENT_WIDTH) if shot.pixel(x, y) == WHITE]


def png_rgb_hash(path):
    """The hash of a PNG's pixels as 8-bit RGB rows, as the reference frames are hashed."""
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return hashlib.sha256(rgb).hexdigest()


class Scenarios:
    def __init__(self, args):
        self.args = args
        self.program = os.path.abspath(args.program)
        self.name = os.path.basename(args.program)
        self.model = args.model

    def session(self, screen="1280x1024"):
        image = None
        if self.args.artifacts:
            image = os.path.join(self.args.artifacts, "%s-%s.png" % (self.name, self.args.scenario))
        return Session(image, screen)

    def reference(self, keys):
        return set(load_reference(self.args.reference, keys))

    def start_with_model(self, session):
        session.start(self.program, self.model)
        return session.viewer_window()

    def expect_exit_zero(self, session):
        code, out, err = session.wait_exit()
        check(code == 0, "exit code %d (stderr: %s)" % (code, err))

    def window(self):
        """Title, class, place and size; grey strip with the label; a frame of the turn; Escape ends with 0."""
        start_mode = self.reference("")
        with self.session() as session:
            window = self.start_with_model(session)
            check(session.xdotool("getwindowname", str(window)).strip() == CAPTIONS[self.name], "caption")
            check(session.property(window, "WM_CLASS") == 'WM_CLASS(STRING) = "kalvor", "kalvor"',
                  session.property(window, "WM_CLASS"))
            check(session.geometry(window) == (0, 0, CLIENT_WIDTH, CLIENT_HEIGHT),
                  "geometry %r" % (session.geometry(window),))
            hints = session.property(window, "WM_NORMAL_HINTS")
            check("maximum size" not in hints, "the window must be resizable: " + hints)

            shot = session.wait_for_screen(window, "a frame of the start mode",
                                           lambda s: showing_frame(s, start_mode))
            check(shot.pixel(*STRIP_CORNER) == STRIP_GREY, "strip colour %r" % (shot.pixel(*STRIP_CORNER),))
            check(shot.colours_in(0, 0, CLIENT_WIDTH, 10) == {STRIP_GREY}, "strip above the label")
            check_label(shot)

            # The picture changes from frame to frame: the object turns.
            session.wait_for_screen(window, "another frame",
                                    lambda s: showing_frame(s, start_mode) and s.frame_hash() != shot.frame_hash())
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def space(self):
        """Space blacks the strip, shows the next mode's name and pictures; the close box ends with 0."""
        start_mode, next_mode = self.reference(""), self.reference("Space")
        with self.session() as session:
            window = self.start_with_model(session)
            before = session.wait_for_screen(window, "a frame of the start mode",
                                             lambda s: showing_frame(s, start_mode))
            session.press(window, "space")
            after = session.wait_for_screen(window, "a frame of the next mode",
                                            lambda s: showing_frame(s, next_mode))
            check(after.pixel(*STRIP_CORNER) == BLACK, "strip after Space %r" % (after.pixel(*STRIP_CORNER),))
            check(after.colours_in(0, 0, CLIENT_WIDTH, 10) == {BLACK}, "strip above the label after Space")
            check(check_label(after) != check_label(before), "the label must change with the mode")
            check(not (start_mode & next_mode), "the two modes must not share a frame")
            session.close(window)
            self.expect_exit_zero(session)

    def dialog_open(self):
        """No argument: the dialog. A name of no file is refused and the dialog stays (had it taken the name,
        the message would now wait instead); the typed path of a model and Enter then load it."""
        start_mode = self.reference("")
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            session.start(self.program, cwd=work)
            window = session.viewer_window()
            dialog = session.wait_for_dialog(self.name)
            check(session.screenshot(window).colours_in(0, 0, 40, 40) == {STRIP_GREY}, "grey client before the load")
            session.press(dialog, "ctrl+l")
            session.type_text(dialog, os.path.join(work, "no_such_model.3ds"))
            session.press(dialog, "Return")
            session.press(dialog, "ctrl+l", "ctrl+a")
            session.type_text(dialog, os.path.abspath(self.model))
            session.accept_dialog(dialog, self.name)
            session.wait_for_screen(window, "a frame of the loaded model", lambda s: showing_frame(s, start_mode))
            check(not session.dialog_windows(self.name), "the dialog must be gone")
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def dialog_cancel(self):
        """Escape in the dialog ends the process with 0 and no message (a message would wait for a click)."""
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            session.start(self.program, cwd=work)
            session.viewer_window()
            dialog = session.wait_for_dialog(self.name)
            session.press(dialog, "Escape")
            code, out, err = session.wait_exit()
            check(code == 0, "exit code %d after cancel (stderr: %s)" % (code, err))
            check(out == "", "nothing on stdout: %r" % out)

    def bad_file(self):
        """A chosen file that is not a model: the message, Enter dismisses it, exit 0, no frame drawn."""
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            bad = os.path.join(work, "notamodel.3ds")
            with open(bad, "wb") as f:
                f.write(b"MZ not a model")
            session.start(self.program, cwd=work)
            window = session.viewer_window()
            dialog = session.wait_for_dialog(self.name)
            session.press(dialog, "ctrl+l")
            session.type_text(dialog, bad)
            session.accept_dialog(dialog, self.name)
            self.dismiss_message(session, window, dialog)

    def bad_argument(self):
        """A model argument that cannot be read goes through the same check and message."""
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            session.start(self.program, os.path.join(work, "missing.3ds"))
            window = session.viewer_window()
            self.dismiss_message(session, window, None)

    def other_model(self):
        """A sample that is not the reference model: its frames are none of the reference's."""
        return os.path.join(os.path.dirname(os.path.abspath(self.model)), "sphere.3ds")

    def info_line(self):
        """I shows the info line right of the label and takes it away again; --info shows it from the start."""
        start_mode = self.reference("")
        with self.session() as session:
            window = self.start_with_model(session)
            shot = session.wait_for_screen(window, "a frame", lambda s: showing_frame(s, start_mode))
            check(not info_pixels(shot), "no info line by default")
            session.press(window, "i")
            shot = session.wait_for_screen(window, "the info line", lambda s: len(info_pixels(s)) > 200)
            check(showing_frame(shot, start_mode), "the info line changes no frame")
            session.press(window, "i")
            shot = session.wait_for_screen(window, "the info line gone", lambda s: not info_pixels(s))
            check(shot.colours_in(INFO_X, 0, CLIENT_WIDTH, STRIP_HEIGHT) == {STRIP_GREY}, "the strip as before")
            session.press(window, "Escape")
            self.expect_exit_zero(session)
        with self.session() as session:
            session.start(self.program, "--info", self.model)
            window = session.viewer_window()
            session.wait_for_screen(window, "the info line from the start", lambda s: len(info_pixels(s)) > 200)
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def home_and_mode(self):
        """--mode 12 starts as one Space would; F3 zooms out of the turn's frames and Home brings them back."""
        next_mode = self.reference("Space")
        with self.session() as session:
            session.start(self.program, "--mode", "12", self.model)
            window = session.viewer_window()
            shot = session.wait_for_screen(window, "a frame of mode 12", lambda s: showing_frame(s, next_mode))
            check(shot.pixel(*STRIP_CORNER) == BLACK, "the strip is black as after Space")
            session.press(window, "F3", "F3")
            session.wait_for_screen(window, "a zoomed frame", lambda s: not showing_frame(s, next_mode))
            session.press(window, "Home")
            session.wait_for_screen(window, "the start zoom again", lambda s: showing_frame(s, next_mode))
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def open_model(self):
        """Ctrl+O while another model spins: the dialog, then the chosen model in the same mode."""
        start_mode = self.reference("")
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            session.start(self.program, self.other_model(), cwd=work)
            window = session.viewer_window()
            session.wait_for_screen(window, "the other model", lambda s: not showing_frame(s, start_mode))
            session.press(window, "ctrl+o")
            dialog = session.wait_for_dialog(self.name)
            check(session.xdotool("getwindowname", str(dialog)).strip() == "Open", "the dialog's title")
            session.press(dialog, "ctrl+l")
            session.type_text(dialog, os.path.abspath(self.model))
            session.accept_dialog(dialog, self.name)
            session.wait_for_screen(window, "the chosen model", lambda s: showing_frame(s, start_mode))
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def drop(self):
        """A file dropped on the window (Xvfb carries no real drop: the SDL drop event is made for it) loads."""
        start_mode = self.reference("")
        with self.session() as session:
            os.environ["KALVOR_TEST_DROP"] = os.path.abspath(self.model)
            try:
                session.start(self.program, self.other_model())
            finally:
                del os.environ["KALVOR_TEST_DROP"]
            window = session.viewer_window()
            session.wait_for_screen(window, "the dropped model", lambda s: showing_frame(s, start_mode))
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def screenshot(self):
        """F12 writes the shown frame to kalvor-DATE-TIME.png in the current directory, byte for byte what
        kalvor_render writes for that frame, and says so on stderr."""
        start_mode = self.reference("")
        with self.session() as session, tempfile.TemporaryDirectory() as work:
            session.start(self.program, os.path.abspath(self.model), cwd=work)
            window = session.viewer_window()
            session.wait_for_screen(window, "a frame", lambda s: showing_frame(s, start_mode))
            session.press(window, "F12")
            session.wait_for("the screenshot", lambda: [n for n in os.listdir(work) if n.endswith(".png")])
            session.press(window, "Escape")
            code, out, err = session.wait_exit()
            check(code == 0, "exit code %d (stderr: %s)" % (code, err))
            names = [n for n in os.listdir(work) if n.endswith(".png")]
            check(len(names) == 1 and names[0].startswith("kalvor-"), "one screenshot: %r" % names)
            shot = os.path.join(work, names[0])
            check(("saved " + names[0]) in err, "stderr names the file: %r" % err)
            frames = load_reference(self.args.reference, "")
            digest = png_rgb_hash(shot)
            check(digest in frames, "the screenshot is a frame of the turn")
            rendered = os.path.join(work, "rendered.png")
            subprocess.run([self.args.render, "--model", self.model, "--frames", str(frames.index(digest) + 1),
                            "--out", rendered], check=True)
            with open(shot, "rb") as a, open(rendered, "rb") as b:
                check(a.read() == b.read(), "the screenshot equals kalvor_render's PNG of that frame")

    def wait_for_size(self, session, window, width, height, frames, what):
        """The first screenshot of a window of width x height showing one of `frames`. A screenshot taken while
        the window changes size may not match the size read just before it: that one is taken again."""
        def probe():
            try:
                shot = session.screenshot(window)
            except Failure:
                return None
            return shot if (shot.width, shot.height) == (width, height) and showing_frame(shot, frames) else None
        return session.wait_for(what, probe)

    def resize(self):
        """A resized window shows the frame kalvor_render --size draws for the area below the strip, with the
        label cut at the window's edge on one line; below 16 x 16 it shows none, and it recovers on growing."""
        start_mode, small = self.reference(""), self.reference("@%dx%d" % RESIZED_FRAME)
        width, height = RESIZED_FRAME[0], RESIZED_FRAME[1] + STRIP_HEIGHT
        with self.session() as session:
            window = self.start_with_model(session)
            session.wait_for_screen(window, "a frame of the start mode", lambda s: showing_frame(s, start_mode))
            session.xdotool("windowsize", str(window), str(width), str(height))
            shot = self.wait_for_size(session, window, width, height, small, "the frame of the resized window")
            box, ink = label_of(shot)
            check(box[0] == 10 and box[2] < width and box[3] < STRIP_HEIGHT and len(ink) > 50,
                  "the label on one line inside the strip: %r" % (box,))
            session.xdotool("windowsize", str(window), "10", "40")
            session.wait_for("a window too small for a frame", lambda: session.geometry(window)[2:] == (10, 40))
            session.check_running()
            session.xdotool("windowsize", str(window), "150", "60")
            def narrow():
                try:
                    shot = session.screenshot(window)
                except Failure:
                    return None
                return shot if (shot.width, shot.height) == (150, 60) and WHITE in shot.colours_in(140, 10, 150, 20) \
                    else None
            shot = session.wait_for("a narrow window", narrow)
            box, _ = label_of(shot)
            check(box[0] == 10 and box[2] <= 149 and box[3] < STRIP_HEIGHT, "label cut at the edge: %r" % (box,))
            session.xdotool("windowsize", str(window), str(width), str(height))
            self.wait_for_size(session, window, width, height, small, "the frame again after growing")
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def full_screen(self):
        """--size sets the first frame; F11 fills the screen with the frame kalvor_render --size draws for it; F11
        again gives the window of the first size back."""
        full = self.reference("@%dx%d" % FULL_SCREEN_FRAME)
        # A small screen, so that its reference frames cost little, and a first window smaller than it.
        with self.session("%dx%d" % (FULL_SCREEN_FRAME[0], FULL_SCREEN_FRAME[1] + STRIP_HEIGHT)) as session:
            session.start(self.program, "--size", "600x400", self.model)
            window = session.viewer_window()
            session.wait_for("the first window", lambda: session.geometry(window) == (0, 0, 600, 430))
            session.press(window, "F11")
            self.wait_for_size(session, window, FULL_SCREEN_FRAME[0], FULL_SCREEN_FRAME[1] + STRIP_HEIGHT, full,
                               "the full-screen frame")
            session.press(window, "F11")
            session.wait_for("the window again", lambda: session.geometry(window) == (0, 0, 600, 430))
            session.press(window, "Escape")
            self.expect_exit_zero(session)

    def dismiss_message(self, session, window, chooser):
        message = session.wait_for_dialog(self.name, other_than=(chooser,))
        check(session.xdotool("getwindowname", str(message)).strip() == "Error", "the message's title")
        _, _, width, height = session.geometry(message)
        check(width < 600 and height < 300, "a small message box, not %dx%d" % (width, height))
        # The part of the window above the centred message: still the grey of a window with no frame yet.
        check(session.screenshot(window).colours_in(0, 0, CLIENT_WIDTH, 300) == {STRIP_GREY},
              "no frame may be drawn before the message is dismissed")
        session.press(message, "Return")
        self.expect_exit_zero(session)


SCENARIOS = ("window", "space", "dialog_open", "dialog_cancel", "bad_file", "bad_argument", "info_line",
             "home_and_mode", "open_model", "drop", "screenshot", "resize", "full_screen")
RESIZED_FRAME = (320, 180)  # the frames the reference table holds besides the default size
FULL_SCREEN_FRAME = (640, 450)  # the full_screen scenario's 640 x 480 screen less the strip


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", choices=SCENARIOS)
    parser.add_argument("--program", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--artifacts", help="where to save the screen when the scenario fails")
    parser.add_argument("--render", help="kalvor_render, for the screenshot's comparison")
    args = parser.parse_args()
    try:
        getattr(Scenarios(args), args.scenario)()
    except Failure as failure:
        print("FAILED %s %s: %s" % (os.path.basename(args.program), args.scenario, failure), file=sys.stderr)
        return 1
    print("passed %s %s" % (os.path.basename(args.program), args.scenario))
    return 0


if __name__ == "__main__":
    sys.exit(main())
