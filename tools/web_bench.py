#!/usr/bin/env python3
"""The WebAssembly modules in Node against the native kalvor_render --span 4 --threads 1, mode by mode, side by side in
one run: each mode is timed by every program in turn (each prints kalvor_render --bench's line), so the machine's
drift touches all alike. With --repeat R the programs take turns R times and each figure is the least of its R
(the median of five timed runs each): on a busy machine a figure is the program's cost plus what others took from
it, and the least is the nearest to the cost. Prints one table per model: native ms, the single-thread module's ms
and its ratio to native, and with --threads N the threaded module's ms on N threads and the single-thread module's
ms over it, beside kalvor_render's own on N threads and its speed-up over one: what the machine gives N threads at
the time.

Usage: tools/web_bench.py --render build/kalvor_render --web-build build/web/site MODEL.3ds... [--frames N]
                          [--threads N] [--repeat R] [--modes LIST] [--node NODE]"""
import argparse
import os
import subprocess

MODES = 14


def bench_line(command, model, mode, frames):
    out = subprocess.run(command + ["--model", model, "--bench", "--bench-modes", str(mode),
                                    "--bench-frames", str(frames)], check=True, capture_output=True, text=True)
    line = next(line for line in out.stdout.splitlines() if not line.startswith("#"))
    number, ms, _, name = line.split(" ", 3)
    assert int(number) == mode, out.stdout
    return float(ms), name.strip('"')


def least_ms(commands, model, mode, frames, repeat):
    """Each command's least milliseconds per frame over `repeat` turns, the commands one after another in a turn;
    and the mode's name."""
    best = [float("inf")] * len(commands)
    name = ""
    for _ in range(repeat):
        for i, command in enumerate(commands):
            ms, name = bench_line(command, model, mode, frames)
            best[i] = min(best[i], ms)
    return best, name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--web-build", required=True)
    parser.add_argument("--node", default="node")
    parser.add_argument("--frames", type=int, default=256)
    parser.add_argument("--threads", type=int, help="also the threaded module on this many threads")
    parser.add_argument("--repeat", type=int, default=1, help="turns per mode; each figure is the least (default 1)")
    parser.add_argument("--modes", default=",".join(str(m) for m in range(MODES)), help="modes to time (0,1,...)")
    parser.add_argument("models", nargs="+")
    args = parser.parse_args()
    if args.repeat < 1:
        parser.error("--repeat takes 1 or more")
    native = [args.render, "--span", "4", "--threads", "1"]
    runner = [args.node, "--no-experimental-fetch",
              os.path.join(os.path.dirname(os.path.abspath(__file__)), "kalvor_web_render.mjs")]
    commands = [native, runner + [os.path.join(args.web_build, "kalvor_web.js")]]
    if args.threads:
        commands.append(runner + [os.path.join(args.web_build, "kalvor_web_threads.js"), "--threads", str(args.threads)])
        commands.append([args.render, "--span", "4", "--threads", str(args.threads)])
    for model in args.models:
        least = f", the least of {args.repeat} turns" if args.repeat > 1 else ""
        print(f"{os.path.basename(model)}: ms per frame, {args.frames} frames per run, median of five{least}")
        extra = (f" {'wasm x' + str(args.threads):>8} {'speed-up':>8} {'native x' + str(args.threads):>9} {'speed-up':>8}"
                 if args.threads else "")
        print(f"{'mode':>4} {'native':>8} {'wasm':>8} {'ratio':>6}{extra}  name")
        for mode in (int(m) for m in args.modes.split(",")):
            ms, name = least_ms(commands, model, mode, args.frames, args.repeat)
            native_ms, web_ms = ms[0], ms[1]
            extra = (f" {ms[2]:>8.3f} {web_ms / ms[2]:>8.2f} {ms[3]:>9.3f} {native_ms / ms[3]:>8.2f}"
                     if args.threads else "")
            print(f"{mode:>4} {native_ms:>8.3f} {web_ms:>8.3f} {web_ms / native_ms:>6.2f}{extra}  {name}", flush=True)


if __name__ == "__main__":
    main()
