"""The WebAssembly modules run headless in Node give every frame, depth buffer and mesh dump of
kalvor_render --span 4 byte for byte: every mode on every model, over several frames, with the keys that
change the mapping, the texture, the bump source, the lights, the object, the zoom and the trail; the
single-thread module, and the threaded module on 1, 2 or 4 threads (in turn from state to state, so that each
count meets every mode). At the other frame size each mode is reached with --mode, which both programs take.

Usage: identity_test.py --render KALVOR_RENDER --web-build DIR --source DIR --test-models DIR --shared-models DIR"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

from web_support import (add_common_arguments, built_or_skip, first_difference, models, native_outputs,
                         program_or_skip, run_outputs)

MODES = 14
FRAMES = 3
SEED = 4321
# Each mode runs with one of these after its Spaces, so that every one meets several modes.
VARIANTS = [
    [],
    ["F5"],
    ["F7", "F6"],
    ["Tab", "F1"],
    ["F5", "F7"],
    ["F6", "F3", "F3"],
    ["F2", "KP_Subtract"],
    ["Tab", "F5", "F6"],
    ["F2", "F2", "F1", "F4"],
]


# A frame of another size: an odd width, so that rows are padded, on the first model.
OTHER_SIZE = (641, 363)
THREADS = (1, 2, 4)  # of the threaded module at the default size, in turn: each count meets every mode
SIZED_THREADS = 3    # of the threaded module at the other size


def cases(model_paths):
    """(model, keys, size, threads of the threaded module, --mode or None)."""
    for model in model_paths:
        for mode_offset in range(MODES):
            turn = mode_offset + model_paths.index(model)
            keys = ["Space"] * mode_offset + VARIANTS[turn % len(VARIANTS)]
            yield model, keys, None, THREADS[turn % len(THREADS)], None
    for mode in range(MODES):
        yield model_paths[0], VARIANTS[mode % len(VARIANTS)], OTHER_SIZE, SIZED_THREADS, mode


def module_runs(runner, site, size, threads, mode):
    """[(what, command)]: the single-thread module, then the threaded one on `threads` threads."""
    at = (["--size", f"{size[0]}x{size[1]}"] if size else []) + (["--mode", str(mode)] if mode is not None else [])
    where = f" at {size[0]} x {size[1]}" if size else ""
    return [(f"one-thread module{where}", runner + [os.path.join(site, "kalvor_web.js")] + at),
            (f"threaded module on {threads}{where}",
             runner + [os.path.join(site, "kalvor_web_threads.js"), "--threads", str(threads)] + at)]


def check(case, kalvor_render, runner, site, work):
    """The native outputs of one state against each module run's."""
    model, keys, size, threads, mode = case
    failures = []
    with tempfile.TemporaryDirectory(dir=work) as native_dir:
        expected = native_outputs(kalvor_render, model, keys, FRAMES, SEED, native_dir, size=size, mode=mode)
        for what, command in module_runs(runner, site, size, threads, mode):
            with tempfile.TemporaryDirectory(dir=work) as web_dir:
                actual = run_outputs(command, model, keys, FRAMES, SEED, web_dir, tuple(expected))
            start = f"mode {mode}, " if mode is not None else ""
            failures += [f"{os.path.basename(model)} {start}keys '{' '.join(keys)}', {what}: {output} differs, "
                         f"{first_difference(expected[output], actual[output])}"
                         for output in expected if expected[output] != actual[output]]
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser)
    args = parser.parse_args()
    kalvor_render, source_dir = args.render, args.source
    node = program_or_skip("KALVOR_NODE", "node")
    module = built_or_skip(os.path.join(args.web_build, "kalvor_web.js"))
    threaded = os.path.join(args.web_build, "kalvor_web_threads.js")
    if not os.path.isfile(threaded):
        print(f"FAIL: {threaded} not built beside {module}")
        return 1
    runner = [node, "--no-experimental-fetch", os.path.join(source_dir, "tools", "kalvor_web_render.mjs")]
    all_cases = list(cases(models(args)))
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(4) as pool:
        failures = [f for result in pool.map(lambda c: check(c, kalvor_render, runner, args.web_build, work),
                                             all_cases) for f in result]
    for failure in failures:
        print(failure)
    print(f"{len(all_cases)} states compared, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
