#!/usr/bin/env python3
"""Installs the build into temporary prefixes with `cmake --install` and checks what a user of the installed
programs meets: the file list (twice into one prefix, and with DESTDIR: the same files, nothing outside the
prefix, all in install_manifest.txt); the icons; the programs run from there (--version, --help, a headless
frame); the desktop entry (desktop-file-validate); the file types it lists, as GIO reads them from the
content once update-mime-database has run on the installed share/mime; the manual pages (groff warnings,
and every option and environment variable of --help in the page); and the viewer under Xvfb, started from
the entry's Exec line with a model, and without one, when its file chooser opens in the installed samples."""

import argparse
import configparser
import os
import re
import shlex
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from viewer_session import STRIP_GREY, STRIP_HEIGHT, Failure, Session, check  # noqa: E402
import install_files  # noqa: E402
from install_files import files_under  # noqa: E402

TIMEOUT_SECONDS = 120  # hang guard
PROGRAMS = ("kalvor", "kalvor_avx", "kalvor_sse2", "kalvor_render", "kalvor-thumbnailer")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
PAGES = {"kalvor": "kalvor.1", "kalvor_avx": "kalvor_avx.1", "kalvor_sse2": "kalvor_sse2.1",
         "kalvor_render": "kalvor_render.1", "kalvor-thumbnailer": "kalvor-thumbnailer.1"}
# Programs whose --help has only a few options to check against the page.
FEW_OPTIONS = {"kalvor-thumbnailer"}
# A small file of each model type the viewer opens, and the type GIO must give it.
MODEL_FILES = {
    "model.obj": (b"# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "model/obj"),
    "model.stl": (b"solid t\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
                  b" endloop\nendfacet\nendsolid t\n", "model/stl"),
    "binary.stl": (b"\0" * 80 + b"\0\0\0\0", "model/stl"),
    "model.ply": (b"ply\nformat ascii 1.0\nelement vertex 0\nelement face 0\nproperty list uchar int vertex_indices\n"
                  b"end_header\n", "application/vnd.ply"),
    "binary.ply": (b"ply\r\nformat binary_little_endian 1.0\r\nelement vertex 0\r\nend_header\r\n",
                   "application/vnd.ply"),
    "model.gltf": (b'{"asset": {"version": "2.0"}}\n', "model/gltf+json"),
    "model.glb": (b"glTF\x02\0\0\0\x0c\0\0\0", "model/gltf-binary"),
}


def run(command, **kwargs):
    kwargs.setdefault("timeout", TIMEOUT_SECONDS)
    return install_files.run(command, **kwargs)


class Installer:
    def __init__(self, build):
        self.build = build
        self.manifest = os.path.join(build, "install_manifest.txt")

    def install(self, prefix, destdir=None):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        done = run(["cmake", "--install", self.build, "--prefix", prefix], env=env)
        check(done.returncode == 0, "cmake --install failed: " + done.stderr)
        with open(self.manifest) as f:
            return [line for line in f.read().splitlines() if line]


def check_file_lists(installer, work):
    """Twice into one prefix and once with DESTDIR: the same files, all in the manifest, none elsewhere."""
    prefix = os.path.join(work, "prefix")
    first = installer.install(prefix)
    files = files_under(prefix)
    check(sorted(first) == sorted(os.path.join(prefix, f) for f in files),
          "install_manifest.txt and the installed files differ: %r" % sorted(set(first) ^ {
              os.path.join(prefix, f) for f in files}))
    second = installer.install(prefix)
    check(sorted(second) == sorted(first) and files_under(prefix) == files, "a second install changed the files")

    stage = os.path.join(work, "stage")
    staged = installer.install("/opt/kalvor", destdir=stage)
    check(files_under(stage) == {os.path.join("opt", "kalvor", f) for f in files},
          "with DESTDIR: %r" % sorted(files_under(stage) ^ {os.path.join("opt", "kalvor", f) for f in files}))
    check(sorted(staged) == sorted(os.path.join("/opt/kalvor", f) for f in files),
          "manifest with DESTDIR: %r" % staged)
    expected = {os.path.join("bin", p) for p in PROGRAMS} | {
        "share/applications/kalvor.desktop", "share/thumbnailers/kalvor.thumbnailer", "share/mime/packages/kalvor.xml", "share/doc/kalvor/README.md",
        "share/doc/kalvor/LICENSE", "share/kalvor/samples/torus.3ds"} | {
        os.path.join("share/man/man1", page) for page in PAGES.values()}
    expected |= {"share/icons/hicolor/%dx%d/apps/kalvor.png" % (n, n) for n in ICON_SIZES}
    check(expected <= files, "missing from the installation: %r" % sorted(expected - files))
    return prefix, files


def check_icons(prefix):
    """Square RGBA images of the named size, partly transparent: the model on no background."""
    for n in ICON_SIZES:
        path = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/kalvor.png" % (n, n))
        with open(path, "rb") as f:
            head = f.read(26)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is not a PNG" % path)
        width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        check((width, height, head[24], head[25]) == (n, n, 8, 6), "%s: %dx%d, depth %d, colour type %d"
              % (path, width, height, head[24], head[25]))
        # The share of opaque pixels, by ImageMagick.
        done = run(["convert", path, "-alpha", "extract", "-format", "%[fx:mean]", "info:"])
        check(done.returncode == 0, "convert: " + done.stderr)
        opaque = float(done.stdout)
        check(0.1 < opaque < 0.9, "%s: %.2f of the icon is opaque" % (path, opaque))


def check_programs(prefix, build, version, work):
    for program in PROGRAMS:
        path = os.path.join(prefix, "bin", program)
        done = run([path, "--version"])
        # The version, then the lane back end in parentheses: "kalvor 0.1.0 (sse2, avx)".
        check(done.returncode == 0 and re.fullmatch(r"%s %s \([a-z0-9, ]+\)\n" % (re.escape(program), re.escape(version)),
                                                    done.stdout),
              "%s --version: %d %r %r" % (program, done.returncode, done.stdout, done.stderr))
        done = run([path, "--help"])
        check(done.returncode == 0 and done.stdout.startswith("Usage: " + program), "%s --help" % program)
    # A headless frame from the installed renderer and sample: the build's bytes.
    sample = os.path.join(prefix, "share", "kalvor", "samples", "torus.3ds")
    frames = []
    for render in (os.path.join(prefix, "bin", "kalvor_render"), os.path.join(build, "kalvor_render")):
        out = os.path.join(work, "frame%d.png" % len(frames))
        done = run([render, "--model", sample, "--mode", "2", "--out", out])
        check(done.returncode == 0, "%s: %s" % (render, done.stderr))
        with open(out, "rb") as f:
            frames.append(f.read())
    check(frames[0] == frames[1] and frames[0].startswith(b"\x89PNG"), "the installed renderer's frame differs")


def desktop_entry(prefix):
    path = os.path.join(prefix, "share", "applications", "kalvor.desktop")
    done = run(["desktop-file-validate", path])
    check(done.returncode == 0 and done.stdout == "" and done.stderr == "",
          "desktop-file-validate: " + done.stdout + done.stderr)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path)
    return entry["Desktop Entry"]


def check_types(prefix, entry, work):
    """GIO, reading each file's content as a file manager does, gives the types the entry lists."""
    listed = [t for t in entry["MimeType"].split(";") if t]
    mime = os.path.join(prefix, "share", "mime")
    done = run(["update-mime-database", mime])
    check(done.returncode == 0, "update-mime-database: " + done.stderr)
    models = os.path.join(work, "models")
    os.makedirs(models)
    files = dict(MODEL_FILES)
    with open(os.path.join(prefix, "share", "kalvor", "samples", "torus.3ds"), "rb") as f:
        files["torus.3ds"] = (f.read(), "image/x-3ds")
    env = dict(os.environ, XDG_DATA_DIRS=os.path.join(prefix, "share") + ":/usr/share",
               XDG_DATA_HOME=os.path.join(work, "no-data-home"))
    seen = set()
    for name, (content, expected) in sorted(files.items()):
        path = os.path.join(models, name)
        with open(path, "wb") as f:
            f.write(content)
        done = run(["gio", "info", "-a", "standard::content-type", path], env=env)
        found = re.search(r"standard::content-type: (\S+)", done.stdout)
        got = found.group(1) if found else done.stdout + done.stderr
        check(got == expected, "%s: GIO gives %r, not %r" % (name, got, expected))
        check(got in listed, "%s: %s is not in the entry's MimeType=" % (name, got))
        seen.add(got)
    check(seen == set(listed), "types listed but not checked: %r" % sorted(set(listed) - seen))


def check_manual_pages(prefix):
    man = os.path.join(prefix, "share", "man")
    for program, page in sorted(PAGES.items()):
        path = os.path.join("man1", page)
        done = run(["groff", "-t", "-man", "-ww", "-z", path], cwd=man)
        check(done.returncode == 0 and done.stdout == "" and done.stderr == "",
              "groff warns on %s: %s" % (page, done.stderr))
        # The page as text, without hyphenation or adjustment, on lines long enough for any option.
        text = run(["groff", "-t", "-man", "-Tascii", "-rHY=0", "-rLL=300n", "-P-cbou", path], cwd=man).stdout
        text = text.replace("\u2010", "-")
        helped = run([os.path.join(prefix, "bin", program), "--help"]).stdout
        named = set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", helped)) | set(re.findall(r"\bKALVOR_[A-Z_]+", helped))
        check(len(named) > 3 or program in FEW_OPTIONS, "%s --help names hardly any option: %r" % (program, named))
        missing = sorted(n for n in named if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(n), text))
        check(not missing, "%s: in --help but not in %s: %r" % (program, page, missing))


def check_thumbnailer_entry(prefix, entry, work):
    """The thumbnailer's entry: its program installed, every type the viewer opens, and its Exec line run as
    the desktop runs it, giving a square RGBA PNG of the asked size."""
    thumbnailer = configparser.ConfigParser(interpolation=None)
    thumbnailer.optionxform = str
    thumbnailer.read(os.path.join(prefix, "share", "thumbnailers", "kalvor.thumbnailer"))
    section = thumbnailer["Thumbnailer Entry"]
    check(shutil.which(section["TryExec"], path=os.path.join(prefix, "bin")) is not None,
          "TryExec %r is not in the installed bin/" % section["TryExec"])
    check(section["MimeType"] == entry["MimeType"], "the thumbnailer's types %r differ from the viewer's %r"
          % (section["MimeType"], entry["MimeType"]))
    out = os.path.join(work, "thumbnail.png")
    sample = os.path.join(prefix, "share", "kalvor", "samples", "torus.3ds")
    words = [{"%s": "128", "%i": sample, "%o": out}.get(w, w) for w in shlex.split(section["Exec"])]
    check(words[:2] == ["kalvor-thumbnailer", "-s"], "Exec: %r" % section["Exec"])
    done = run([os.path.join(prefix, "bin", words[0])] + words[1:])
    check(done.returncode == 0 and done.stderr == "", "the thumbnailer's Exec line: %s" % done.stderr)
    with open(out, "rb") as f:
        head = f.read(26)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"),
          head[25]) == (128, 128, 6), "the thumbnail is not a 128 x 128 RGBA PNG")


def exec_line(entry, prefix, model):
    """The entry's Exec line as a launcher runs it: %f becomes the file, the program is found on PATH."""
    words = [model if w == "%f" else w for w in shlex.split(entry["Exec"]) if w != "%f" or model]
    program = shutil.which(words[0], path=os.path.join(prefix, "bin"))
    check(program is not None, "Exec's program %r is not in the installed bin/" % words[0])
    return [program] + words[1:]


def caption():
    with open("/proc/cpuinfo") as f:
        flags = f.read()
    has_avx = re.search(r"\bavx\b", flags) and re.search(r"\bsse4_1\b", flags)
    return "Orvendal AVX" if has_avx else "Orvendal SSE2"


def showing_a_model(shot):
    """The grey strip of the start above a drawn frame: a black background (the client is all grey until a
    model is shown) with the model in colours that are neither."""
    if shot.pixel(shot.width - 5, 5) != STRIP_GREY:
        return False
    frame = shot.rows(STRIP_HEIGHT, shot.height - STRIP_HEIGHT)
    black, grey = frame.count(0), frame.count(STRIP_GREY[0])
    return black > len(frame) // 3 and len(frame) - black - grey > 10000


def window_named(session, what, name):
    """The first visible window titled `name`, once there is one."""
    def probe():
        # The viewer's window and GTK's dialogs all have the class name kalvor.
        for window in map(str, session.find_windows("kalvor", wait=False)):
            title = run(["xdotool", "getwindowname", window], env=session.env()).stdout.strip()
            if title == name:
                return [int(window)]
        return None
    return session.wait_for(what, probe)[0]


def viewer_window(session):
    return window_named(session, "the viewer's window", caption())


def check_viewer(entry, prefix, work):
    # From the desktop entry's Exec line with a model.
    with Session() as session:
        command = exec_line(entry, prefix, os.path.join(prefix, "share", "kalvor", "samples", "torus.3ds"))
        session.start(*command, cwd=work)
        window = viewer_window(session)
        session.wait_for_screen(window, "the model on the screen", showing_a_model)
        print("viewer from the Exec line: showing the model", flush=True)
        session.press(window, "Escape")
        code, out, err = session.wait_exit()
        check((code, out, err) == (0, "", ""), "the viewer ended with %d: %r %r" % (code, out, err))
    # Without a model: the chooser shows the samples, so a sample's bare name opens it.
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    with Session() as session:
        session.start(*exec_line(entry, prefix, None), cwd=empty)
        dialog = window_named(session, "the file chooser", "Open")
        # A bare name in the location entry is taken in the folder the chooser shows.
        session.press(dialog, "ctrl+l")
        session.type_text(dialog, "torus.3ds")
        window = viewer_window(session)
        deadline = time.monotonic() + TIMEOUT_SECONDS
        while dialog in session.find_windows("kalvor", wait=False):
            check(time.monotonic() < deadline, "the chooser did not take the sample torus.3ds by its name")
            session.press(dialog, "Return")  # again: GTK may drop an Enter while it still reads the folder
            retry = time.monotonic() + 3
            while time.monotonic() < retry and dialog in session.find_windows("kalvor", wait=False):
                time.sleep(0.1)
        session.wait_for_screen(window, "the sample on the screen", showing_a_model)
        check(not [w for w in session.find_windows("kalvor", wait=False) if w != window],
              "a dialog is still open beside the viewer")
        print("viewer without a model: the chooser opened the sample by its name", flush=True)
        session.press(window, "Escape")
        code, out, err = session.wait_exit()
        check(code == 0, "the viewer ended with %d: %r" % (code, err))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the build tree to install from")
    parser.add_argument("--version", required=True, help="the project version the programs print")
    args = parser.parse_args()
    try:
        with tempfile.TemporaryDirectory(prefix="kalvor-install-") as work:
            installer = Installer(os.path.abspath(args.build))
            prefix, files = check_file_lists(installer, work)
            check_icons(prefix)
            check_programs(prefix, os.path.abspath(args.build), args.version, work)
            entry = desktop_entry(prefix)
            check(entry["Exec"] == "kalvor %f" and entry["Categories"] == "Graphics;3DGraphics;Viewer;",
                  "Exec or Categories: %r %r" % (entry["Exec"], entry["Categories"]))
            check_types(prefix, entry, work)
            check_manual_pages(prefix)
            check_thumbnailer_entry(prefix, entry, work)
            check_viewer(entry, prefix, work)
            print("installed %d files; every check passed" % len(files))
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
