#!/usr/bin/env python3
"""The viewer's command line: --help and --version on stdout with exit 0; a usage error is one line on
stderr with exit 2 and opens no window; no display is one line on stderr with exit 1."""

import argparse
import os
import re
import subprocess
import sys

TIMEOUT_SECONDS = 60  # hang guard


def run(program, args, env):
    done = subprocess.run([program, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=TIMEOUT_SECONDS, universal_newlines=True)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True, help="the project version the program must print")
    args = parser.parse_args()
    name = os.path.basename(args.program)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    failures = []

    def expect(what, condition):
        if not condition:
            failures.append(what)

    code, out, err = run(args.program, ["--help"], env)
    expect("--help exits 0", code == 0)
    expect("--help prints the usage", out.startswith("Usage: %s [options] [--] [MODEL.3ds]" % name) and err == "")
    expect("--help names the keys and --threads",
           all(key in out for key in ("Space", "Escape", "Home", "F12", "Ctrl+O", "--threads N")))
    expect("--help lists the modes and the start mode",
           "   0  Nodes of object\n" in out and "  11  Textured Line - Env. Mapping  (the viewer starts here)\n" in out)

    code, out, err = run(args.program, ["--version"], env)
    expect("--version prints name, version and lane forms",
           code == 0 and err == "" and re.fullmatch(r"%s %s \((sse2|neon|scalar)(, avx)?\)\n" % (re.escape(name), re.escape(args.version)), out)
           and (name != "kalvor_avx" or ", avx)" in out) and (name != "kalvor_sse2" or ", avx)" not in out))

    usage_errors = [["--model", "x.3ds"], ["-h"], [""], ["a.3ds", "b.3ds"], ["--help", "x"], ["--mode"],
                    ["--mode", "14"], ["--mode=x", "a.3ds"], ["--capacity", "8332"], ["--capacity=65536"],
                    ["--", "a.3ds", "b.3ds"], ["--info", "--threads"], ["--threads", "0"], ["--threads", "-1"],
                    ["--threads=257"], ["--threads", "many", "x.3ds"], ["x.3ds", "--threads"]]
    for bad in usage_errors:
        code, out, err = run(args.program, bad, env)
        expect("%r exits 2" % bad, code == 2)
        expect("%r: one line on stderr, nothing on stdout" % bad,
               out == "" and err.count("\n") == 1 and err.startswith(name + ": "))

    # With no display at all the window cannot be made: a clear message, not a crash. The accepted command
    # lines get that far.
    for good in [[os.devnull], ["--", "-name.3ds"], ["--mode", "3", "--capacity=40000", "--info", os.devnull],
                 ["--threads", "3", os.devnull], ["--threads=256", os.devnull]]:
        code, out, err = run(args.program, good, env)
        expect("%r: no display exits 1" % good, code == 1)
        expect("%r: no display: one line on stderr (got %r)" % (good, err),
               err.count("\n") == 1 and err.startswith(name + ": "))

    for failure in failures:
        print("FAILED %s: %s" % (name, failure), file=sys.stderr)
    if failures:
        return 1
    print("command line of %s as intended" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
