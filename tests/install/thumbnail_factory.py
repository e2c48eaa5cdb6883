#!/usr/bin/python3
"""The desktop's own thumbnail factory runs the installed kalvor-thumbnailer as the file manager does: inside its
bubblewrap sandbox, found through the thumbnailer entry under XDG_DATA_DIRS. The installation goes into a
prefix of its own under /usr/local (where the sandbox sees it), unique to the run and removed afterwards.

Checks, for each model: the PNG in the cache's `large` folder is 256 x 256, its pixels equal the thumbnailer's
own output for the file, its corner is transparent, and its Thumb::URI is the file's URI. A broken file makes
generate_thumbnail raise GLib.Error, and the process goes on. Skips (exit 77) only where bubblewrap itself
cannot run."""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--models", required=True, help="the folder of the generated test models")
    args = parser.parse_args()
    if subprocess.run(["bwrap", "--ro-bind", "/", "/", "true"], capture_output=True).returncode != 0:
        print("SKIP: bubblewrap cannot run here (bwrap --ro-bind / / true fails), so neither can the factory")
        return SKIP
    scratch = tempfile.mkdtemp(prefix="kalvor-factory-")
    prefix = tempfile.mkdtemp(prefix="kalvor-thumbnail-test-", dir="/usr/local")
    try:
        done = subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], capture_output=True, text=True)
        if done.returncode != 0:
            fail("cmake --install: " + done.stderr)
        os.environ.update({"XDG_DATA_DIRS": os.path.join(prefix, "share") + ":/usr/share", "HOME": scratch,
                           "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
                           "PATH": os.path.join(prefix, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin")})
        return check_factory(prefix, scratch, args.models)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)


def write_tetrahedron_stl(path):
    """A binary STL of four triangles."""
    corners = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
    with open(path, "wb") as f:
        f.write(b"\0" * 80 + struct.pack("<I", len(faces)))
        for face in faces:
            f.write(struct.pack("<3f", 0, 0, 0))
            for i in face:
                f.write(struct.pack("<3f", *corners[i]))
            f.write(b"\0\0")


def check_factory(prefix, scratch, models):
    # Imported here: the environment above must be in place before the libraries read it.
    import gi
    gi.require_version("GnomeDesktop", "3.0")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, Gio, GLib, GnomeDesktop

    def content_type(path):
        """The type the file manager gives the file: by its name and its first bytes."""
        return Gio.File.new_for_path(path).query_info("standard::content-type", 0, None).get_content_type()

    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
    thumbnailer = os.path.join(prefix, "bin", "kalvor-thumbnailer")
    files = os.path.join(scratch, "files")
    os.mkdir(files)
    tetrahedron = os.path.join(scratch, "tetrahedron.stl")
    write_tetrahedron_stl(tetrahedron)
    cases = [("torus.3ds", os.path.join(prefix, "share", "kalvor", "samples", "torus.3ds")),
             ("tetrahedron.stl", tetrahedron), ("nodes.glb", os.path.join(models, "nodes.glb"))]
    checked = []
    for name, source in cases:
        path = os.path.join(files, name)
        shutil.copyfile(source, path)
        own = os.path.join(scratch, name + ".png")
        done = subprocess.run([thumbnailer, "-s", "256", path, own], capture_output=True, text=True)
        if done.returncode != 0:
            fail("the thumbnailer itself: " + done.stderr)
        uri = Gio.File.new_for_path(path).get_uri()
        mime = content_type(path)
        mtime = int(os.stat(path).st_mtime)
        if not factory.can_thumbnail(uri, mime, mtime):
            fail("the factory finds no thumbnailer for %s (%s)" % (name, mime))
        pixbuf = factory.generate_thumbnail(uri, mime)
        factory.save_thumbnail(pixbuf, uri, mtime)
        cached = factory.lookup(uri, mtime)
        if cached is None or os.path.dirname(cached) != os.path.join(scratch, "cache", "thumbnails", "large"):
            fail("%s: no thumbnail in the cache's large folder (%r)" % (name, cached))
        saved = GdkPixbuf.Pixbuf.new_from_file(cached)
        mine = GdkPixbuf.Pixbuf.new_from_file(own)
        if (saved.get_width(), saved.get_height(), saved.get_has_alpha()) != (256, 256, True):
            fail("%s: %dx%d alpha %s" % (name, saved.get_width(), saved.get_height(), saved.get_has_alpha()))
        if saved.get_pixels() != mine.get_pixels():
            fail("%s: the cached thumbnail's pixels differ from the thumbnailer's own" % name)
        if saved.get_pixels()[3] != 0:
            fail("%s: the corner is not transparent" % name)
        if saved.get_option("tEXt::Thumb::URI") != uri:
            fail("%s: Thumb::URI is %r, not %r" % (name, saved.get_option("tEXt::Thumb::URI"), uri))
        checked.append(name)

    broken = os.path.join(files, "broken.3ds")
    with open(broken, "wb") as f:
        f.write(b"MM\x10\x00\x00\x00\x3d\x3d")
    uri = Gio.File.new_for_path(broken).get_uri()
    try:
        factory.generate_thumbnail(uri, content_type(broken))
        fail("a broken file gave a thumbnail")
    except GLib.Error as error:
        print("the broken file: GLib.Error %s" % error.message)
    print("the factory thumbnailed %s through the sandbox; every check passed" % ", ".join(checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
