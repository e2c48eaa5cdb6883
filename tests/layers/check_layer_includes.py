#!/usr/bin/env python3
"""Fails on a project include that goes against the layer graph.

Each folder under src/ is a layer library; a file may include headers of its own layer and of the layers
that layer links, nothing else. A `detail/` folder is private to its layer: only that layer (and the tests)
include it. The graph below is the one the libraries link (src/CMakeLists.txt).
"""
import argparse
import pathlib
import re
import sys

# layer -> the layers it may include (its link closure, itself included)
LAYERS = {
    "common": {"common"},
    "scene": {"common", "scene"},
    "raster": {"common", "raster"},
    "maps": {"common", "scene", "raster", "maps"},
    "pipeline": {"common", "scene", "raster", "maps", "pipeline"},
    "shell": {"common", "scene", "raster", "maps", "pipeline", "shell"},
}
# Front ends sit on the shell and may use everything below it.
FRONT_ENDS = {"shell/desktop", "shell/web", "tools"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = ("*.h", "*.hpp", "*.cpp", "*.cc", "*.inc")


def layer_of(relative: pathlib.PurePosixPath) -> str:
    text = relative.as_posix()
    for front in FRONT_ENDS:
        if text == front or text.startswith(front + "/"):
            return front
    return relative.parts[0]


def allowed(including: str, included: pathlib.PurePosixPath) -> bool:
    target_layer = layer_of(included)
    if target_layer in FRONT_ENDS:
        # A front end's headers are its own.
        return including == target_layer
    if "detail" in included.parts[:-1] and including != target_layer:
        return False
    if including in FRONT_ENDS:
        return target_layer in LAYERS
    return target_layer in LAYERS.get(including, set())


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the source tree (holds src/ and tools/)")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    src = root / "src"
    violations = []
    checked = 0
    for base, prefix in ((src, None), (root / "tools", "tools")):
        for pattern in SOURCES:
            for path in sorted(base.rglob(pattern)):
                relative = pathlib.PurePosixPath(path.relative_to(base).as_posix())
                if prefix:
                    relative = pathlib.PurePosixPath(prefix) / relative
                including = layer_of(relative)
                if including not in LAYERS and including not in FRONT_ENDS:
                    violations.append(f"{relative}: not in a known layer")
                    continue
                checked += 1
                for included in INCLUDE.findall(path.read_text(errors="replace")):
                    target = pathlib.PurePosixPath(included)
                    if len(target.parts) < 2:
                        continue  # a header beside the file in a front end (tools/render/...)
                    if (src / target).exists() or layer_of(target) in FRONT_ENDS:
                        if not allowed(including, target):
                            violations.append(f"{relative}: includes \"{included}\" against the layer graph")
    for line in violations:
        print(line)
    if violations:
        print(f"{len(violations)} include(s) against the layer graph", file=sys.stderr)
        return 1
    print(f"{checked} files follow the layer graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
