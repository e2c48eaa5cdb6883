#!/usr/bin/env python3
"""Fails on an include that goes against the layer graph, or that it cannot place.

Each folder under src/ is a layer library; a file may include headers of its own layer and of the layers
that layer links, nothing else. A `detail/` folder is private to its layer: only that layer (and the tests)
include it. The graph below is the one the libraries link (src/CMakeLists.txt).

Every include is placed first, as the compiler would find it: a quoted one beside the including file, then
(quoted or in angle brackets) under src/ (a header made from a `.in` template counts as there), under tools/,
or in the tests' support/ folder. Only tools/ includes tools/ (the command line sits above every layer), and
only tools/ includes the tests' support (the sample generator writes its files with the tests' writers). A
quoted include found nowhere is an error: it names a file that is not there, or one the check cannot see. An
include in angle brackets found nowhere is a system or third-party header, and allowed.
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
# Folders outside src/ whose headers tools/ may include, besides its own.
TOOLS_ALSO = ("tests/support",)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
SOURCES = ("*.h", "*.hpp", "*.cpp", "*.cc", "*.inc")


def layer_of(relative: pathlib.PurePosixPath) -> str:
    """The layer of a path under src/ (front ends included)."""
    text = relative.as_posix()
    for front in FRONT_ENDS:
        if text == front or text.startswith(front + "/"):
            return front
    return relative.parts[0]


def exists(path: pathlib.Path) -> bool:
    return path.is_file() or path.with_name(path.name + ".in").is_file()


def place(root: pathlib.Path, path: pathlib.Path, quote: str, included: str):
    """The file an include names, relative to the root, or None where the tree holds no such file."""
    candidates = [path.parent / included] if quote == '"' else []
    candidates += [root / "src" / included, root / "tools" / included]
    candidates += [root / "tests" / included for folder in TOOLS_ALSO if included.startswith(folder[6:] + "/")]
    for candidate in candidates:
        if exists(candidate):
            return pathlib.PurePosixPath(candidate.resolve().relative_to(root.resolve()).as_posix())
    return None


def target_layer(placed: pathlib.PurePosixPath) -> str:
    """The layer a placed file belongs to: a layer or front end of src/, "tools", or a folder of TOOLS_ALSO."""
    if placed.parts[0] == "src":
        return layer_of(pathlib.PurePosixPath(*placed.parts[1:]))
    if placed.parts[0] == "tools":
        return "tools"
    text = placed.as_posix()
    return next((folder for folder in TOOLS_ALSO if text.startswith(folder + "/")), text)


def allowed(including: str, placed: pathlib.PurePosixPath) -> bool:
    target = target_layer(placed)
    if target in TOOLS_ALSO:
        return including == "tools"
    if target in FRONT_ENDS:
        # A front end's headers are its own.
        return including == target
    if "detail" in placed.parts[1:-1] and including != target:
        return False
    if including in FRONT_ENDS:
        return target in LAYERS
    return target in LAYERS.get(including, set())


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the source tree (holds src/ and tools/)")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    violations = []
    checked = 0
    for base in ("src", "tools"):
        for pattern in SOURCES:
            for path in sorted((root / base).rglob(pattern)):
                relative = pathlib.PurePosixPath(path.relative_to(root).as_posix())
                including = "tools" if base == "tools" else layer_of(pathlib.PurePosixPath(*relative.parts[1:]))
                if including not in LAYERS and including not in FRONT_ENDS:
                    violations.append(f"{relative}: not in a known layer")
                    continue
                checked += 1
                for quote, included in INCLUDE.findall(path.read_text(errors="replace")):
                    shown = f'"{included}"' if quote == '"' else f"<{included}>"
                    placed = place(root, path, quote, included)
                    if placed is None:
                        if quote == '"':
                            violations.append(f"{relative}: includes {shown}, which is no file of the tree")
                        continue
                    if placed.parts[0] == "tools" and including != "tools":
                        violations.append(f"{relative}: includes {shown}, a header of tools/, which sits above every layer")
                    elif not allowed(including, placed):
                        violations.append(f"{relative}: includes {shown} against the layer graph")
    for line in violations:
        print(line)
    if violations:
        print(f"{len(violations)} include(s) against the layer graph or not placed", file=sys.stderr)
        return 1
    print(f"{checked} files follow the layer graph")
    return 0


if __name__ == "__main__":
    sys.exit(main())
