#!/usr/bin/env python3
"""The Debian package: scripts/package.sh builds it from a clean clone and lintian reports no error; its
dependencies come from dpkg-shlibdeps; unpacked with dpkg -x it holds the files of `cmake --install` with
the prefix /usr apart from the packaging's own (compressed manual pages and README, the copyright file in
place of LICENSE, the changelog); its programs are stripped and its renderer draws the build's bytes."""

import argparse
import os
import sys
import tempfile

import install_files
from install_files import files_under

TIMEOUT_SECONDS = 1800  # hang guard: a package build from scratch on a small machine


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, **kwargs):
    kwargs.setdefault("timeout", TIMEOUT_SECONDS)
    return install_files.run(command, **kwargs)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, help="the repository to package (its current commit)")
    parser.add_argument("--build", required=True, help="a build tree of the same sources")
    parser.add_argument("--out", required=True, help="where the package is built")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    try:
        with tempfile.TemporaryDirectory(prefix="kalvor-package-") as work:
            env = dict(os.environ, KALVOR_SKIP_SETUP="1")
            done = run(["bash", os.path.join(args.source, "scripts", "package.sh"), args.out], env=env)
            print(done.stdout, end="")
            check(done.returncode == 0, "package.sh failed: " + done.stderr)
            with open(os.path.join(args.out, "lintian.txt")) as f:
                tags = [line for line in f.read().splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ", "X: ")]
            check(not [t for t in tags if t.startswith("E: ")], "lintian errors: %r" % tags)
            print("lintian tags: %d" % len(tags))
            for tag in tags:
                print("  " + tag)
            debs = [n for n in os.listdir(args.out) if n.startswith("kalvor_") and n.endswith(".deb")]
            check(len(debs) == 1, "packages built: %r" % debs)
            deb = os.path.join(args.out, debs[0])

            depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout.strip()
            print("Depends: " + depends)
            for library in ("libc6", "libgtk-3-0", "libpng16-16", "libsdl2-2.0-0", "libstdc++6"):
                check(library in depends, "%s missing from Depends: %s" % (library, depends))

            unpacked = os.path.join(work, "deb")
            check(run(["dpkg", "-x", deb, unpacked]).returncode == 0, "dpkg -x failed")
            stage = os.path.join(work, "stage")
            done = run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage))
            check(done.returncode == 0, "cmake --install: " + done.stderr)
            packaging_own = {"usr/share/doc/kalvor/copyright", "usr/share/doc/kalvor/changelog.gz"}
            in_deb = files_under(unpacked)
            check(packaging_own <= in_deb, "the package lacks %r" % sorted(packaging_own - in_deb))
            compressed = {f for f in in_deb - packaging_own if f.endswith(".gz")}
            check(all(f.startswith("usr/share/man/") or f.startswith("usr/share/doc/") for f in compressed),
                  "compressed files: %r" % sorted(compressed))
            deb_files = {f[:-3] if f in compressed else f for f in in_deb - packaging_own}
            installed = files_under(stage) - {"usr/share/doc/kalvor/LICENSE"}
            check(deb_files == installed, "package and cmake --install differ: only in the package %r, only "
                  "installed %r" % (sorted(deb_files - installed), sorted(installed - deb_files)))
            pages = [f for f in in_deb if f.startswith("usr/share/man/man1/")]
            check(pages and all(f.endswith(".gz") for f in pages), "manual pages not compressed: %r" % pages)

            for program in ("kalvor", "kalvor_avx", "kalvor_sse2", "kalvor_render", "kalvor-thumbnailer"):
                path = os.path.join(unpacked, "usr", "bin", program)
                described = run(["file", "-b", path]).stdout
                check(", stripped" in described, "%s is not stripped: %s" % (program, described))
            frames = []
            for render in (os.path.join(unpacked, "usr", "bin", "kalvor_render"), os.path.join(build, "kalvor_render")):
                out = os.path.join(work, "frame%d.png" % len(frames))
                done = run([render, "--model", os.path.join(unpacked, "usr/share/kalvor/samples/torus.3ds"),
                            "--mode", "8", "--keys", "F5 F6", "--out", out])
                check(done.returncode == 0, "%s: %s" % (render, done.stderr))
                with open(out, "rb") as f:
                    frames.append(f.read())
            check(frames[0] == frames[1], "the packaged renderer draws other bytes than the build's")
            print("the package holds the %d installed files; every check passed" % len(installed))
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
