"""What the web tests share: the skip exit code, finding programs, and the native renderer's outputs."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from frame_size import FRAME_HEIGHT, FRAME_WIDTH  # noqa: E402,F401

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def add_common_arguments(parser):
    parser.add_argument("--render", required=True, help="the native kalvor_render")
    parser.add_argument("--web-build", required=True, help="the web build's directory")
    parser.add_argument("--source", required=True, help="the source tree (samples/, tools/, web/)")
    parser.add_argument("--test-models", required=True, help="the build's generated models (large.3ds)")
    parser.add_argument("--shared-models", required=True, help="jeep1.3ds and pyramob.3DS, where present")


def find_program(setting, name):
    """The program named by the environment variable `setting`, else `name` on PATH; None if neither."""
    given = os.environ.get(setting)
    if given:
        return given if os.access(given, os.X_OK) else None
    return shutil.which(name)


def program_or_skip(setting, name):
    """find_program's answer; the test is skipped where there is none."""
    found = find_program(setting, name)
    if found is None:
        skip(f"{name} not found (set {setting})")
    return found


def built_or_skip(path):
    """`path`, a file of the web build; the test is skipped where it was not built."""
    if not os.path.isfile(path):
        skip(f"{path} not built (emcc not found)")
    return path


def models(args):
    """The repository's samples and the build's large model (more vertices than the store holds), then jeep1
    and pyramob when the corpus of real models is there."""
    samples = os.path.join(args.source, "samples")
    found = [os.path.join(samples, n) for n in sorted(os.listdir(samples)) if n.lower().endswith(".3ds")]
    found.append(os.path.join(args.test_models, "large.3ds"))
    for name in ("jeep1.3ds", "pyramob.3DS"):
        path = os.path.join(args.shared_models, name)
        if os.path.isfile(path):
            found.append(path)
    return found


def native_outputs(kalvor_render, model, keys, frames, seed, out_dir, outputs=("raw", "depth", "mesh"), size=None,
                   mode=None):
    """kalvor_render --span 4's outputs for one state, as {output: bytes}; `size`: (width, height) of the frame
    when it is not the default; `mode`: its --mode, when given."""
    command = [kalvor_render, "--span", "4"] + (["--size", f"{size[0]}x{size[1]}"] if size else [])
    command += ["--mode", str(mode)] if mode is not None else []
    return run_outputs(command, model, keys, frames, seed, out_dir, outputs)


def run_outputs(command, model, keys, frames, seed, out_dir, outputs):
    paths = {o: os.path.join(out_dir, o) for o in outputs}
    args = command + ["--model", model, "--keys", " ".join(keys), "--frames", str(frames), "--seed", str(seed)]
    for output, path in paths.items():
        args += [f"--{output}", path]
    subprocess.run(args, check=True, capture_output=True, timeout=120)
    result = {}
    for output, path in paths.items():
        with open(path, "rb") as f:
            result[output] = f.read()
    return result


def first_difference(a, b):
    if len(a) != len(b):
        return f"sizes {len(a)} and {len(b)}"
    at = next(i for i in range(len(a)) if a[i] != b[i])
    return f"first at byte {at}: {a[at]} against {b[at]}"
