#!/usr/bin/env python3
"""The samples and the test models converted to glTF by the generator read into the same store as their 3DS
originals: `kalvor_render --mesh` writes the same bytes for NAME.3ds, NAME.gltf (with NAME.bin) and NAME.glb.
The generated scene of transformed nodes reads the same from its .gltf and its .glb, and without its .bin the
.gltf is an error naming the missing file.

Usage: converted_models.py --render KALVOR_RENDER --make-samples MAKE_SAMPLES --source SOURCE_DIR
       --test-models BUILD_MODELS_DIR"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

# Enough for every sample and test model whole (large.3ds holds 9532 vertices and 19020 faces).
CAPACITY = "65535"


def render(tool, model, out, extra=()):
    r = subprocess.run([tool, "--model", model, "--capacity", CAPACITY, "--mesh", out, *extra],
                       capture_output=True, text=True)
    return r.returncode, r.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--make-samples", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--test-models", required=True)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="kalvor_converted_") as work:
        subprocess.run([args.make_samples, "--gltf", work], check=True, stdout=subprocess.DEVNULL)
        originals = {}
        for folder in (os.path.join(args.source, "samples"), args.test_models):
            for name in sorted(os.listdir(folder)):
                if name.endswith(".3ds"):
                    originals[name[:-4]] = os.path.join(folder, name)
        if len(originals) < 5:
            failures.append(f"only {len(originals)} 3DS originals found")
        for stem, original in originals.items():
            want = os.path.join(work, stem + ".3ds.txt")
            code, err = render(args.render, original, want)
            if code != 0:
                failures.append(f"{original}: exit {code}: {err.strip()}")
                continue
            for ext in (".gltf", ".glb"):
                got = os.path.join(work, stem + ext + ".txt")
                code, err = render(args.render, os.path.join(work, stem + ext), got)
                if code != 0:
                    failures.append(f"{stem}{ext}: exit {code}: {err.strip()}")
                elif not filecmp.cmp(want, got, shallow=False):
                    failures.append(f"{stem}{ext}: the store differs from {original}'s")

        # The transformed nodes: the same store and frame from the text and the binary form.
        nodes = os.path.join(work, "nodes")
        os.mkdir(nodes)
        for name in ("nodes.gltf", "nodes.bin", "nodes.glb"):
            shutil.copy(os.path.join(args.test_models, name), nodes)
        outputs = {}
        for ext in (".gltf", ".glb"):
            mesh, raw = os.path.join(work, "n" + ext + ".txt"), os.path.join(work, "n" + ext + ".raw")
            code, err = render(args.render, os.path.join(nodes, "nodes" + ext), mesh, ("--raw", raw))
            if code != 0:
                failures.append(f"nodes{ext}: exit {code}: {err.strip()}")
            outputs[ext] = (mesh, raw)
        if len(outputs) == 2 and all(os.path.exists(p) for pair in outputs.values() for p in pair):
            for a, b in zip(outputs[".gltf"], outputs[".glb"]):
                if not filecmp.cmp(a, b, shallow=False):
                    failures.append(f"nodes.gltf and nodes.glb differ in {os.path.basename(a)}")
        os.remove(os.path.join(nodes, "nodes.bin"))
        code, err = render(args.render, os.path.join(nodes, "nodes.gltf"), os.path.join(work, "gone.txt"))
        if code != 1 or "nodes.bin" not in err:
            failures.append(f"nodes.gltf without nodes.bin: exit {code}, stderr {err.strip()!r}")
    for failure in failures:
        print(failure)
    print("converted models: " + ("every store as its original" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
