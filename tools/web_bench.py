#!/usr/bin/env python3
"""The WebAssembly modules in Node against the native kalvor_render on one thread, mode by mode, side by side in
one run, in figures that repeat on a machine others share.

Every program times every requested mode in one run of its own (kalvor_render --bench's lines: per mode a warm-up
turn of 256 frames, then the median of five timed runs of --frames frames). The programs take turns for --rounds
rounds, each round starting one program later than the one before, so that the machine's drift touches all alike;
each figure is the median of its rounds (--pick least: the least, the program's cost without what others took
from it). The modules run with their code compiled once by the optimising compiler (no baseline compiler, no
tiering on the way), so that every round times the same machine code. The spread column is the widest range of
the row's figures over their rounds, as a share of the figure: what a single run could have shown.

Prints one table per model, milliseconds per frame: native with the forms the module has (--span 4: the
four-lane float span, the eight-lane mapped triangles where the processor has AVX2, as the module has them in
pairs of 128-bit forms), native as it runs by default (the eight-lane forms where the processor has them), the
single-thread module and its ratio to each. With --threads LIST (1,2,4) the threaded module on each of those
thread counts, the single-thread module's time over the threaded module's on the last one (its speed-up), and
beside it kalvor_render's own speed-up from one thread to that many: what the machine gives them at the time.

Usage: tools/web_bench.py --render build/kalvor_render --web-build build/web/site MODEL.3ds... [--frames N]
                          [--threads LIST] [--rounds R] [--pick median|least] [--modes LIST] [--node NODE]"""
import argparse
import os
import statistics
import subprocess
import sys

MODES = 14
# The module's code compiled by the optimising compiler before it runs, and only by it.
NODE_FLAGS = ["--no-experimental-fetch", "--no-liftoff", "--no-wasm-tier-up"]


def bench_lines(command, model, modes, frames):
    """Milliseconds per frame by mode, and the modes' names, from one run of `command`."""
    run = subprocess.run(command + ["--model", model, "--bench", "--bench-modes", ",".join(map(str, modes)),
                                    "--bench-frames", str(frames)], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"web_bench: {' '.join(command)} failed:\n{run.stderr[-2000:]}")
    ms, names = {}, {}
    for line in run.stdout.splitlines():
        if line[:1].isdigit():
            number, figure, _, name = line.split(" ", 3)
            ms[int(number)] = float(figure)
            names[int(number)] = name.strip('"')
    if sorted(ms) != sorted(modes):
        sys.exit(f"web_bench: {' '.join(command)} timed modes {sorted(ms)}, not {sorted(modes)}:\n{run.stdout}")
    return ms, names


def timed_rounds(commands, model, modes, frames, rounds):
    """runs[c][m]: command c's milliseconds per frame in mode m, one per round; and the modes' names."""
    runs = [{m: [] for m in modes} for _ in commands]
    names = {}
    for r in range(rounds):
        for step in range(len(commands)):
            c = (r + step) % len(commands)
            ms, names = bench_lines(commands[c], model, modes, frames)
            for m in modes:
                runs[c][m].append(ms[m])
    return runs, names


def thread_counts(text):
    counts = [int(n) for n in text.split(",")]
    if not counts or any(n < 1 or n > 256 for n in counts):
        raise argparse.ArgumentTypeError("takes thread counts 1 to 256, comma-separated")
    return counts


def mode_list(text):
    modes = [int(m) for m in text.split(",")]
    if not modes or any(m < 0 or m >= MODES for m in modes) or len(set(modes)) != len(modes):
        raise argparse.ArgumentTypeError(f"takes distinct modes 0 to {MODES - 1}, comma-separated")
    return modes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--web-build", required=True)
    parser.add_argument("--node", default="node")
    parser.add_argument("--frames", type=int, default=256, help="frames per timed run (default 256)")
    parser.add_argument("--threads", type=thread_counts, default=[],
                        help="also the threaded module on these thread counts (1,2,4)")
    parser.add_argument("--rounds", type=int, default=3, help="turns of every program (default 3)")
    parser.add_argument("--pick", choices=("median", "least"), default="median",
                        help="each figure is the median of its rounds (default) or the least")
    parser.add_argument("--modes", type=mode_list, default=list(range(MODES)), help="modes to time (0,1,...)")
    parser.add_argument("models", nargs="+")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds takes 1 or more")
    if args.frames < 1:
        parser.error("--frames takes 1 or more")
    native4 = [args.render, "--span", "4", "--threads", "1"]
    native = [args.render, "--threads", "1"]
    runner = [args.node] + NODE_FLAGS + [os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "kalvor_web_render.mjs")]
    commands = [native4, native, runner + [os.path.join(args.web_build, "kalvor_web.js")]]
    threaded = runner + [os.path.join(args.web_build, "kalvor_web_threads.js"), "--threads"]
    commands += [threaded + [str(n)] for n in args.threads]
    last = args.threads[-1] if args.threads else 0
    if last > 1:
        commands.append([args.render, "--threads", str(last)])
    pick = statistics.median if args.pick == "median" else min
    for model in args.models:
        runs, names = timed_rounds(commands, model, args.modes, args.frames, args.rounds)
        print(f"{os.path.basename(model)}: ms per frame, {args.frames} frames per run, median of five; "
              f"the {args.pick} of {args.rounds} rounds")
        head = f"{'mode':>4} {'native4':>8} {'native':>8} {'wasm':>8} {'/4':>5} {'/nat':>5}"
        head += "".join(f" {'wasm x' + str(n):>8}" for n in args.threads)
        if args.threads:
            head += f" {'speed-up':>8}"
        if last > 1:
            head += f" {'native x' + str(last):>9} {'speed-up':>8}"
        print(head + f" {'spread':>6}  name")
        for mode in args.modes:
            ms = [pick(r[mode]) for r in runs]
            spread = max((max(r[mode]) - min(r[mode])) / max(pick(r[mode]), 1e-9) for r in runs)
            native4_ms, native_ms, web_ms = ms[:3]
            row = f"{mode:>4} {native4_ms:>8.3f} {native_ms:>8.3f} {web_ms:>8.3f}"
            row += f" {web_ms / native4_ms:>5.2f} {web_ms / native_ms:>5.2f}"
            threaded_ms = ms[3:3 + len(args.threads)]
            row += "".join(f" {t:>8.3f}" for t in threaded_ms)
            if args.threads:
                row += f" {web_ms / threaded_ms[-1]:>8.2f}"
            if last > 1:
                row += f" {ms[-1]:>9.3f} {native_ms / ms[-1]:>8.2f}"
            print(f"{row} {100 * spread:>5.0f}%  {names[mode]}", flush=True)


if __name__ == "__main__":
    main()
