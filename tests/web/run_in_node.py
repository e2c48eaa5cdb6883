"""Runs a program the web build compiled for Node and passes its exit code on; skipped (77) where node or the
program (no emcc) is missing.

Usage: run_in_node.py PROGRAM.js [ARGS...]"""
import subprocess
import sys

from web_support import built_or_skip, program_or_skip


def main():
    node = program_or_skip("KALVOR_NODE", "node")
    program = built_or_skip(sys.argv[1])
    return subprocess.run([node, program] + sys.argv[2:]).returncode


if __name__ == "__main__":
    sys.exit(main())
