#!/usr/bin/env python3
"""Checks the instruction sets of the two viewers by disassembly: kalvor_sse2 holds no VEX-encoded (AVX)
instruction at all; in kalvor_avx they all sit in the eight-lane span's own functions (namespace
kalvor::avx), so none reaches the code that runs before the processor check or in the shared SSE2 paths."""

import argparse
import collections
import re
import subprocess
import sys

FUNCTION = re.compile(r"^[0-9a-f]+ <(.*)>:$")
# A VEX-encoded instruction: every AVX mnemonic starts with 'v' (verr and verw are old protected-mode ones).
VEX = re.compile(r"^\s*[0-9a-f]+:\s+(v(?!err\b|erw\b)[a-z0-9]+)\b")


def vex_instructions_by_function(program):
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", program], stdout=subprocess.PIPE,
                             check=True, universal_newlines=True).stdout
    found = collections.Counter()
    function = "?"
    for line in listing.splitlines():
        header = FUNCTION.match(line)
        if header:
            function = header.group(1)
            continue
        if VEX.match(line):
            found[function] += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sse2", required=True)
    parser.add_argument("--avx", required=True)
    args = parser.parse_args()
    failed = False

    leaked = vex_instructions_by_function(args.sse2)
    if leaked:
        failed = True
        print("kalvor_sse2 holds AVX instructions in: " + ", ".join(sorted(leaked)), file=sys.stderr)

    avx = vex_instructions_by_function(args.avx)
    outside = {f: n for f, n in avx.items() if not f.startswith("kalvor::avx::")}
    if outside:
        failed = True
        print("kalvor_avx has AVX instructions outside kalvor::avx: " + ", ".join(sorted(outside)), file=sys.stderr)
    if not any(f.startswith("kalvor::avx::FillFloatDepthSpan8") for f in avx):
        failed = True
        print("kalvor_avx does not hold the eight-lane span", file=sys.stderr)

    if failed:
        return 1
    print("instruction sets as intended: %d AVX instructions, all in %s" % (sum(avx.values()), ", ".join(avx)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
