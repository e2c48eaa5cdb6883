#!/usr/bin/env python3
"""Instructions per frame, per mode, counted by callgrind on one thread: repeatable where seconds are not.

    scripts/callgrind.py [--modes 0,1,...] [--frames N] [--arg=--size=WxH ...] --model MODEL... RENDER [RENDER...]

A RENDER ending in .js is a WebAssembly module (build/web/site/kalvor_web.js), run in Node through
tools/kalvor_web_render.mjs with its code compiled once by the optimising compiler (no baseline compiler, no
tiering, one compiling thread), so that its count repeats too; the x86 code Node makes of it is what is counted.

For each model and mode, every renderer draws 1 and 1 + N frames under callgrind; the difference of the two
totals over N is the cost of one frame without start-up. With two or more renderers the table gives each
one's count and its change against the first, in per cent.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile


def instructions(render, model, mode, frames, extra):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "cg.out")
        program = [render]
        valgrind = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
        if render.endswith(".js"):
            runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "kalvor_web_render.mjs")
            program = ["node", "--no-experimental-fetch", "--no-liftoff", "--no-wasm-tier-up", "--single-threaded",
                       runner, render]
            valgrind.append("--smc-check=all-non-file")  # code written at run time
        cmd = valgrind + program + ["--model", model, "--mode", str(mode), "--frames", str(frames), "--threads", "1",
                                    "--seed", "1", "--raw", os.path.join(scratch, "frame.raw")] + extra
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"callgrind: {' '.join(cmd)} failed:\n{run.stderr[-2000:]}")
        m = re.search(r"Collected : (\d+)", run.stderr)
        if not m:
            sys.exit(f"callgrind: no total in the output of {' '.join(cmd)}")
        return int(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--modes", default=",".join(str(m) for m in range(14)))
    ap.add_argument("--frames", type=int, default=8, help="frames counted beyond the first (default 8)")
    ap.add_argument("--arg", action="append", default=[], help="one more argument for every renderer")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--model", action="append", required=True, help="a model file (repeatable)")
    ap.add_argument("renders", nargs="+", help="kalvor_render binaries or WebAssembly modules (.js); the first is "
                                               "the base")
    args = ap.parse_args()
    renders, models = args.renders, args.model
    modes = [int(m) for m in args.modes.split(",")]

    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for r in renders:
            for model in models:
                for mode in modes:
                    for frames in (1, 1 + args.frames):
                        jobs[(r, model, mode, frames)] = pool.submit(instructions, r, model, mode, frames, args.arg)
    per_frame = {k[:3]: (jobs[k[:3] + (1 + args.frames,)].result() - jobs[k[:3] + (1,)].result()) / args.frames
                 for k in jobs if k[3] == 1}

    for model in models:
        print(f"\n{os.path.basename(model)}: instructions per frame, one thread")
        head = "| mode | " + " | ".join(os.path.relpath(r) for r in renders)
        if len(renders) > 1:
            head += " | " + " | ".join(f"{i + 1} vs 1" for i in range(1, len(renders)))
        print(head + " |")
        print("|---" * (1 + len(renders) + max(0, len(renders) - 1)) + "|")
        for mode in modes:
            counts = [per_frame[(r, model, mode)] for r in renders]
            row = f"| {mode} | " + " | ".join(f"{c:,.0f}" for c in counts)
            if len(renders) > 1:
                row += " | " + " | ".join(f"{100.0 * (c - counts[0]) / counts[0]:+.2f} %" for c in counts[1:])
            print(row + " |")


if __name__ == "__main__":
    main()
