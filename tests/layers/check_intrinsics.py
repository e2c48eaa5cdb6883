#!/usr/bin/env python3
"""Fails on a raw intrinsic outside the lane wrappers.

Everything specific to an instruction set sits behind the wrappers (src/common/simd_backend.h chooses the
back end; raster/detail/simd.h, maps/detail/map_lanes.h and pipeline/detail/byte_lanes.h hold the forms),
the eight-lane AVX unit (src/raster/avx/), the one place that asks the processor (raster/span_choice.h)
and the spin-wait hint (common/spin_pause.h).
Any other source file under src/, tools/ and tests/ that includes an intrinsics header or names an
intrinsic, a vector type or a processor test is reported. Comments and string literals are not code.
"""
import argparse
import pathlib
import re
import sys

ALLOWED = {
    "src/common/simd_backend.h",
    "src/raster/detail/simd.h",
    "src/maps/detail/map_lanes.h",
    "src/pipeline/detail/byte_lanes.h",
    "src/raster/span_choice.h",
    "src/common/spin_pause.h",
}
ALLOWED_FOLDERS = ("src/raster/avx/",)
# This check's own examples of what it must catch.
SKIPPED_FOLDERS = ("tests/layers/raw_intrinsics/",)

RAW = [
    ("an intrinsics header", re.compile(
        r'#\s*include\s*<(?:[a-z]*intrin\.h|arm_neon\.h|arm_sve\.h|wasm_simd128\.h|cpuid\.h|simde/[^>]*)>')),
    ("an x86 intrinsic", re.compile(r'\b_mm(?:256|512)?_\w+')),
    ("an x86 vector type", re.compile(r'\b__m(?:64|128|256|512)[a-z]*\b')),
    ("a WebAssembly intrinsic", re.compile(r'\bwasm_\w+|\bv128_t\b')),
    ("a libsimde name", re.compile(r'\bsimde_\w+|\bSIMDE_\w+')),
    ("a NEON intrinsic", re.compile(r'\bv[a-z0-9]+q?_[suf]\d+\b|\bv[a-z]+q?_n_[suf]\d+\b')),
    ("a NEON vector type", re.compile(r'\b(?:u?int|float|poly)\d+x\d+(?:x\d+)?_t\b')),
    ("a compiler builtin of one processor", re.compile(r'\b__builtin_(?:ia32|neon|aarch64|wasm)_\w+')),
    ("a processor test", re.compile(r'\b__builtin_cpu_(?:supports|is|init)\b')),
]
SOURCES = ("*.h", "*.hpp", "*.cpp", "*.cc", "*.inc")

# Comments, and string and character literals, are blanked before the search (line breaks kept).
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def code_of(text):
    def blank(match):
        token = match.group(0)
        if token.startswith("#"):
            return token
        return re.sub(r"[^\n]", " ", token)
    # Keep include lines whole: their <...> is what the first rule reads.
    kept = []
    for line in text.split("\n"):
        kept.append(line if line.lstrip().startswith("#") and "include" in line else None)
    blanked = CODE_NOISE.sub(blank, text).split("\n")
    return "\n".join(k if k is not None else b for k, b in zip(kept, blanked))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the source tree (holds src/, tools/ and tests/)")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    findings = []
    checked = 0
    for top in ("src", "tools", "tests"):
        for pattern in SOURCES:
            for path in sorted((root / top).rglob(pattern)):
                relative = path.relative_to(root).as_posix()
                if relative in ALLOWED or relative.startswith(ALLOWED_FOLDERS):
                    continue
                if root.name != "raw_intrinsics" and relative.startswith(SKIPPED_FOLDERS):
                    continue
                checked += 1
                code = code_of(path.read_text(errors="replace"))
                for number, line in enumerate(code.split("\n"), 1):
                    for what, rule in RAW:
                        match = rule.search(line)
                        if match:
                            findings.append(f"{relative}:{number}: {what} outside the lane wrappers: {match.group(0)}")
    for line in findings:
        print(line)
    if findings:
        sys.stdout.flush()
        print(f"{len(findings)} raw intrinsic(s) outside the lane wrappers", file=sys.stderr)
        return 1
    print(f"{checked} files name no raw intrinsic outside the lane wrappers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
