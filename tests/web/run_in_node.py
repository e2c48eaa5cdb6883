"""Runs a program the web build compiled for Node and passes its exit code on; skipped (77) where node or the
program (no emcc) is missing.

Usage: run_in_node.py PROGRAM.js [ARGS...]"""
import os
import subprocess
import sys

from web_support import find_program, skip


def main():
    program = sys.argv[1]
    node = find_program("KALVOR_NODE", "node")
    if node is None:
        skip("node not found (set KALVOR_NODE)")
    if not os.path.isfile(program):
        skip(f"{program} not built (emcc not found)")
    return subprocess.run([node, program] + sys.argv[2:]).returncode


if __name__ == "__main__":
    sys.exit(main())
