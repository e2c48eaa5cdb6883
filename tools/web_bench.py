#!/usr/bin/env python3
"""The WebAssembly modules in Node against the native kalvor_render on one thread, mode by mode, side by side in
one run: each mode is timed by every program in turn (each prints kalvor_render --bench's line), so the machine's
drift touches all alike. With --repeat R the programs take turns R times and each figure is the least of its R
(the median of five timed runs each): on a busy machine a figure is the program's cost plus what others took from
it, and the least is the nearest to the cost.

Prints one table per model, milliseconds per frame: native with the four-lane forms the module has
(--span 4 --map-lanes 4), native as it runs by default (the eight-lane forms where the processor has them), the
single-thread module and its ratio to each. With --threads LIST (1,2,4) the threaded module on each of those
thread counts, the single-thread module's time over the threaded module's on the last one (its speed-up), and
beside it kalvor_render's own speed-up from one thread to that many: what the machine gives them at the time.

Usage: tools/web_bench.py --render build/kalvor_render --web-build build/web/site MODEL.3ds... [--frames N]
                          [--threads LIST] [--repeat R] [--modes LIST] [--node NODE]"""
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


def thread_counts(text):
    counts = [int(n) for n in text.split(",")]
    if not counts or any(n < 1 or n > 256 for n in counts):
        raise argparse.ArgumentTypeError("takes thread counts 1 to 256, comma-separated")
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--web-build", required=True)
    parser.add_argument("--node", default="node")
    parser.add_argument("--frames", type=int, default=256)
    parser.add_argument("--threads", type=thread_counts, default=[],
                        help="also the threaded module on these thread counts (1,2,4)")
    parser.add_argument("--repeat", type=int, default=1, help="turns per mode; each figure is the least (default 1)")
    parser.add_argument("--modes", default=",".join(str(m) for m in range(MODES)), help="modes to time (0,1,...)")
    parser.add_argument("models", nargs="+")
    args = parser.parse_args()
    if args.repeat < 1:
        parser.error("--repeat takes 1 or more")
    native4 = [args.render, "--span", "4", "--map-lanes", "4", "--threads", "1"]
    native = [args.render, "--threads", "1"]
    runner = [args.node, "--no-experimental-fetch",
              os.path.join(os.path.dirname(os.path.abspath(__file__)), "kalvor_web_render.mjs")]
    commands = [native4, native, runner + [os.path.join(args.web_build, "kalvor_web.js")]]
    threaded = runner + [os.path.join(args.web_build, "kalvor_web_threads.js"), "--threads"]
    commands += [threaded + [str(n)] for n in args.threads]
    last = args.threads[-1] if args.threads else 0
    if last > 1:
        commands.append([args.render, "--threads", str(last)])
    for model in args.models:
        least = f", the least of {args.repeat} turns" if args.repeat > 1 else ""
        print(f"{os.path.basename(model)}: ms per frame, {args.frames} frames per run, median of five{least}")
        head = f"{'mode':>4} {'native4':>8} {'native':>8} {'wasm':>8} {'/4':>5} {'/nat':>5}"
        head += "".join(f" {'wasm x' + str(n):>8}" for n in args.threads)
        if args.threads:
            head += f" {'speed-up':>8}"
        if last > 1:
            head += f" {'native x' + str(last):>9} {'speed-up':>8}"
        print(head + "  name")
        for mode in (int(m) for m in args.modes.split(",")):
            ms, name = least_ms(commands, model, mode, args.frames, args.repeat)
            native4_ms, native_ms, web_ms = ms[:3]
            row = f"{mode:>4} {native4_ms:>8.3f} {native_ms:>8.3f} {web_ms:>8.3f}"
            row += f" {web_ms / native4_ms:>5.2f} {web_ms / native_ms:>5.2f}"
            threaded_ms = ms[3:3 + len(args.threads)]
            row += "".join(f" {t:>8.3f}" for t in threaded_ms)
            if args.threads:
                row += f" {web_ms / threaded_ms[-1]:>8.2f}"
            if last > 1:
                row += f" {ms[-1]:>9.3f} {native_ms / ms[-1]:>8.2f}"
            print(f"{row}  {name}", flush=True)


if __name__ == "__main__":
    main()
