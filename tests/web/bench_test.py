"""tools/web_bench.py runs its whole table: the native renderer, the single-thread module and the threaded module
on 1 and 4 threads (each through its own --bench, start-up line included) give a figure for every mode asked
for, in two rounds, and the threaded module's bench ends (it once waited for ever for threads it could not start).

Usage: bench_test.py --render KALVOR_RENDER --web-build DIR --source DIR --test-models DIR --shared-models DIR"""
import argparse
import os
import signal
import subprocess
import sys

from web_support import add_common_arguments, built_or_skip, program_or_skip

MODES = (0, 8)  # the cheapest and the costliest
# mode, native4, native, wasm, /4, /nat, wasm x1, wasm x4, speed-up, native x4, speed-up, spread, name
FIGURES = 10


def table_rows(text):
    """{mode: its ten figures} of every table row."""
    rows = {}
    for line in text.splitlines():
        cells = line.split()
        if len(cells) > FIGURES + 2 and cells[0].isdigit() and cells[FIGURES + 1].endswith("%"):
            rows[int(cells[0])] = [float(c) for c in cells[1:FIGURES + 1]]
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser)
    args = parser.parse_args()

    node = program_or_skip("KALVOR_NODE", "node")
    built_or_skip(os.path.join(args.web_build, "kalvor_web.js"))
    command = [sys.executable, os.path.join(args.source, "tools", "web_bench.py"), "--render", args.render,
               "--web-build", args.web_build, "--node", node, "--threads", "1,4", "--rounds", "2", "--frames", "2",
               "--modes", ",".join(map(str, MODES)), os.path.join(args.source, "samples", "sphere.3ds")]
    # In a session of its own, so that a program that hangs goes with the tool.
    bench = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             start_new_session=True)
    try:
        stdout, stderr = bench.communicate(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(bench.pid, signal.SIGKILL)
        bench.communicate()
        print(f"FAIL: {' '.join(command)} did not end in 240 s")
        return 1
    if bench.returncode != 0:
        print(f"FAIL: {' '.join(command)} exited {bench.returncode}:\n{stdout}\n{stderr}")
        return 1
    rows = table_rows(stdout)
    if tuple(rows) != MODES:
        print(f"FAIL: rows for modes {tuple(rows)}, not {MODES}:\n{stdout}")
        return 1
    if any(f <= 0 for figures in rows.values() for f in figures):
        print(f"FAIL: a figure of 0:\n{stdout}")
        return 1
    print(stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
