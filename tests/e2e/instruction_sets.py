#!/usr/bin/env python3
"""Checks the instruction sets of the two viewers by disassembly: kalvor_sse2 holds no VEX-encoded (AVX)
instruction at all; in kalvor_avx they all sit in the eight-lane units' own functions (namespaces kalvor::avx
and kalvor::avx2) or in functions of internal linkage (local symbols, which only those units' code can
call), so none reaches the code that runs before the processor check or in the shared SSE2 paths."""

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


def local_functions(program):
    """The names of the program's functions of internal linkage (nm's type 't')."""
    listing = subprocess.run(["nm", "-C", "--defined-only", program], stdout=subprocess.PIPE, check=True,
                             universal_newlines=True).stdout
    local = set()
    for line in listing.splitlines():
        fields = line.split(" ", 2)
        if len(fields) == 3 and fields[1] == "t":
            local.add(fields[2])
    return local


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
    local = local_functions(args.avx)
    outside = {f: n for f, n in avx.items() if not f.startswith(("kalvor::avx::", "kalvor::avx2::")) and f not in local}
    if outside:
        failed = True
        print("kalvor_avx has AVX instructions in shared functions: " + ", ".join(sorted(outside)), file=sys.stderr)
    for entry in ("kalvor::avx::FillFloatDepthSpan8", "kalvor::avx2::DrawBumpTriangle8",
                  "kalvor::avx2::DrawGouraudTexturedTriangle8", "kalvor::avx2::DrawDoubleTextureTriangle8",
                  "kalvor::avx2::DrawBumpTextureTriangle8"):
        if not any(f.startswith(entry) for f in avx):
            failed = True
            print("kalvor_avx does not hold " + entry, file=sys.stderr)

    if failed:
        return 1
    print("instruction sets as intended: %d AVX instructions in %d functions of the eight-lane units" %
          (sum(avx.values()), len(avx)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
