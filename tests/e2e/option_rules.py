#!/usr/bin/env python3
"""The rules every program's command line follows, one table for the viewers and the headless renderer: each option at most
once, a missing value, --help alone, --bench beside an output. Each row is a command line, the programs it
is given to, the exit code and the message on stderr (after "PROGRAM: "; the same for every program). The
usage errors come before any model is read or any display is opened: the viewers run with no display, and
the model named in the failing lines does not exist."""

import argparse
import os
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60  # hang guard
VIEWERS = ("kalvor", "kalvor_avx", "kalvor_sse2")
RENDER = ("kalvor_render",)
ALL = VIEWERS + RENDER
MISSING = "/nonexistent/model.3ds"


def usage(message):
    return (2, message + " (see --help)")


def rows(model):
    """(arguments, programs, (exit code, message or None for no check))."""
    return [
        # A repeated single-valued option, whatever the values.
        (["--mode", "1", "--mode", "2"], ALL, usage("--mode given twice ('1' and '2'); give it once")),
        (["--threads", "2", "--threads=3"], ALL, usage("--threads given twice ('2' and '3'); give it once")),
        (["--capacity=9000", "--capacity", "9000"], ALL,
         usage("--capacity given twice ('9000' and '9000'); give it once")),
        (["--size", "640x360", "--size=640x360"], ALL,
         usage("--size given twice ('640x360' and '640x360'); give it once")),
        (["--info", "--info"], VIEWERS, usage("--info given twice; give it once")),
        (["--model", MISSING, "--model", MISSING], RENDER,
         usage("--model given twice ('%s' and '%s'); give it once" % (MISSING, MISSING))),
        (["--model", MISSING, "--out", "a.png", "--out", "b.png"], RENDER,
         usage("--out given twice ('a.png' and 'b.png'); give it once")),
        (["--model", MISSING, "--raw", "f", "--keys", "Space", "--keys", "F2"], RENDER,
         usage("--keys given twice ('Space' and 'F2'); give it once")),
        (["--model", MISSING, "--bench", "--bench"], RENDER, usage("--bench given twice; give it once")),
        (["--help", "--help"], ALL, usage("--help given twice; give it once")),
        # Found before the model is read and before a display is needed.
        ([MISSING, "--mode", "1", "--mode", "1"], VIEWERS, usage("--mode given twice ('1' and '1'); give it once")),
        (["--model", MISSING, "--raw", "f", "--threads", "1", "--threads", "1"], RENDER,
         usage("--threads given twice ('1' and '1'); give it once")),
        # A missing value: the same words in every program, also when an option follows in its place.
        (["--mode"], ALL, usage("option '--mode' needs a value")),
        (["--mode", "--threads", "2"], ALL, usage("option '--mode' needs a value")),
        (["--threads", "--"], ALL, usage("option '--threads' needs a value")),
        (["--model", MISSING, "--out"], RENDER, usage("option '--out' needs a value")),
        (["--model", MISSING, "--out="], RENDER, usage("option '--out' needs a value")),
        (["--mode", "14"], ALL, usage("--mode takes a number from 0 to 13, not '14'")),
        (["--size"], ALL, usage("option '--size' needs a value")),
        (["--info=1"], VIEWERS, usage("option '--info' takes no value")),
        (["--help", "--mode", "1"], ALL, usage("--help takes no other arguments")),
        (["--thread", "2"], ALL, usage("unknown option '--thread'; did you mean '--threads'?")),
        (["--model", MISSING, "--bench", "--info"], RENDER, usage("unknown option '--info'")),
        # The bench writes no output and takes no --frames; its own options need it.
        (["--model", MISSING, "--bench", "--out", "f.png"], RENDER,
         usage("--bench writes no output; give --out or --bench")),
        (["--model", MISSING, "--mesh", "-", "--bench"], RENDER, usage("--bench writes no output; give --mesh or --bench")),
        (["--model", MISSING, "--bench", "--frames", "2"], RENDER,
         usage("--bench times its own frames; --frames goes without it")),
        (["--model", MISSING, "--raw", "f", "--bench-frames", "2"], RENDER, usage("--bench-frames needs --bench")),
        (["--model", MISSING, "--raw", "f", "--bench-modes", "2"], RENDER, usage("--bench-modes needs --bench")),
        # Accepted: the viewers get as far as the display, the renderer writes its output; a value that starts
        # with "--" is taken after '='.
        (["--mode", "3", "--threads=2", "--capacity", "9000", "--size", "640x360", "--info", model], VIEWERS,
         (1, None)),
        (["--model", model, "--mode", "3", "--threads=2", "--capacity", "9000", "--size=64x32", "--raw=--frame.raw"],
         RENDER,
         (0, None)),
        (["--model", model, "--bench", "--bench-modes", "1", "--bench-frames", "1"], RENDER, (0, None)),
    ]


def has_avx():
    with open("/proc/cpuinfo") as info:
        return any(line.startswith("flags") and " avx " in line + " " for line in info)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--programs", required=True, nargs=4, help="kalvor, kalvor_avx, kalvor_sse2 and kalvor_render")
    parser.add_argument("--model", required=True, help="a model the accepted lines name")
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    paths = {os.path.basename(path): os.path.abspath(path) for path in args.programs}
    programs = [p for p in ALL if p != "kalvor_avx" or has_avx()]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for arguments, given_to, (code, message) in rows(os.path.abspath(args.model)):
            for name in given_to:
                if name not in programs:
                    continue
                done = subprocess.run([paths[name], *arguments], env=env, cwd=scratch,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      timeout=TIMEOUT_SECONDS, universal_newlines=True)
                what = "%s %s" % (name, " ".join(arguments))
                if done.returncode != code:
                    failures.append("%s: exit code %d, not %d (stderr %r)" % (what, done.returncode, code, done.stderr))
                if message is not None and done.stderr != "%s: %s\n" % (name, message):
                    failures.append("%s: stderr %r, not %r" % (what, done.stderr, "%s: %s\n" % (name, message)))
                if code == 2 and done.stdout:
                    failures.append("%s: a usage error printed %r on stdout" % (what, done.stdout))
        raw = os.path.join(scratch, "--frame.raw")
        if not os.path.isfile(raw) or os.path.getsize(raw) != 64 * 32 * 4:
            failures.append("kalvor_render --size=64x32 --raw=--frame.raw wrote no 64 x 32 frame of that name")
    for failure in failures:
        print("FAILED %s" % failure, file=sys.stderr)
    if failures:
        return 1
    print("the option rules hold for %s" % ", ".join(programs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
