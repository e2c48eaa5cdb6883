#!/usr/bin/env python3
"""The golden table of frame hashes: renders a fixed list of cases with kalvor_render and records, per case,
the SHA-256 of the frame buffer (--raw), the depth buffer (--depth) and the mesh store (--mesh), and of the
four maps (--maps) in a few states.

  generate --render BIN --models M1.3ds ... --out TABLE     writes the table
  check    --render BIN --models M1.3ds ... --table TABLE   renders every case again and compares
  selftest --render BIN --models M1.3ds ... --table TABLE   shows that check catches a changed, a missing
                                                            and a stray row

The cases are built from the models given: every model gets the same list, keyed by its file's basename, so
a new model adds its own cases. --threads N renders every case on N threads (default: every processor, the
renderer's own default); the table holds for every count. Cases with --span 8 need the eight-lane span (an x86 SSE2 build on a
processor with AVX); elsewhere they are skipped. --emulator runs a cross-built renderer ("qemu-aarch64 -L ...").
--map-lanes N passes the lanes of the mapped triangles of modes 4, 6, 7 and 8 to every case; --modes M,... checks the
cases of those modes alone (their rows of the table).
"""

import argparse
import concurrent.futures
import hashlib
import os
import shlex
import subprocess
import sys
import tempfile

SKIP_EXIT = 77  # CTest's SKIP_RETURN_CODE: every case needed AVX and none could run

MODES = 14
START_MODE = 11

# Which maps and per-vertex values each mode reads, after the per-face dispatch.
TEXCOORD_MODES = (4, 5, 6, 7, 8, 12)  # texture coordinates: F5 changes them
TEXTURE_MODES = (5, 6, 7, 8, 12)  # the texture map: F7 changes it
BUMP_MODES = (4, 8)  # the bump map: F6 (and F7, which rebuilds it) change it
LIGHT_MODES = (1, 2, 3, 4, 6, 7, 8, 9, 10, 11)  # the shade or light map: Tab changes them
FLOAT_DEPTH_MODE = 10

OUTPUTS = ("raw", "depth", "mesh")
MAP_FILES = ("shade.bgra", "light.bgra", "texture.bgra", "bump.u8")

HEADER = """\
# Golden frame hashes of kalvor_render.
# Made with: tests/golden/golden.py generate --render kalvor_render --models {models} --out {out}
# One row per case: case id | the kalvor_render arguments after --model | SHA-256 of each output.
# Every case also writes --raw, --depth and --mesh (and --maps DIR where a maps hash is listed).
# These hashes change only together with a note saying why the pictures changed, never to make a change pass.
"""


def mode_keys(mode):
    """Space presses that lead from the start mode to `mode`."""
    return ["Space"] * ((mode - START_MODE) % MODES)


class Case:
    def __init__(self, model, name, keys=(), seed=None, frames=1, span=4, maps=False):
        self.model = model
        self.id = "%s/%s" % (os.path.basename(model), name)
        self.span = span
        self.maps = maps
        self.args = []
        if keys:
            self.args += ["--keys", " ".join(keys)]
        if seed is not None:
            self.args += ["--seed", str(seed)]
        self.args += ["--frames", str(frames), "--span", str(span)]

    def args_text(self):
        return " ".join(shlex.quote(a) for a in self.args)

    def command(self, render, outputs):
        command = render + ["--model", self.model] + self.args
        for name in OUTPUTS:
            command += ["--" + name, outputs[name]]
        if self.maps:
            command += ["--maps", outputs["maps"]]
        return command

    def command_text(self, render):
        placeholders = {name: "OUT." + name for name in OUTPUTS}
        placeholders["maps"] = "OUT.maps"
        return " ".join(shlex.quote(a) for a in self.command(render, placeholders))


def model_cases(model):
    """The cases of one model: every mode once at frame 1 and span 4, and each setting in the modes that
    read what it changes."""
    cases = []

    def add(name, mode, keys=(), **options):
        cases.append(Case(model, "m%02d/%s" % (mode, name), list(keys) + mode_keys(mode), **options))

    for mode in range(MODES):
        add("start", mode, maps=mode == START_MODE)
    # The span width matters only to the float-depth mode; two others show that it changes nothing else.
    for mode in (FLOAT_DEPTH_MODE, 1, 13):
        add("span8", mode, span=8)

    for mode in TEXCOORD_MODES:
        add("spherical", mode, ["F5"])
    # F7 also rebuilds the noise bump map, from a generator that has moved on since start-up.
    for mode in TEXCOORD_MODES:
        add("line-art", mode, ["F7"], maps=mode == 4)
    for mode in (5, 8, 12):
        add("spherical-line-art", mode, ["F5", "F7"])
    for mode in BUMP_MODES:
        add("bump-texture", mode, ["F6"], maps=mode == 4)
        add("bump-line-art", mode, ["F6", "F7"])
    add("bump-texture-line-art-first", 8, ["F7", "F6"])
    add("spherical-bump-line-art", 8, ["F5", "F6", "F7"])
    add("bump-noise-again", 4, ["F6", "F6"])

    for mode in LIGHT_MODES:
        add("tab-seed1", mode, ["Tab"], seed=1, maps=mode == 3)
    add("tab-seed0", 2, ["Tab"], seed=0)
    add("tab-seed65535", 3, ["Tab"], seed=65535)
    add("tab-seed4660", 11, ["Tab"], seed=4660)
    add("tab-seed4660-span8", FLOAT_DEPTH_MODE, ["Tab"], seed=4660, span=8)
    add("tab-twice-seed777", 6, ["Tab", "Tab"], seed=777)
    # Tab draws from the generator the noise bump map also uses.
    add("tab-seed99-bump-noise-again", 4, ["Tab", "F6", "F6"], seed=99, maps=True)
    add("tab-seed31337-bump-line-art", 8, ["Tab", "F6", "F7"], seed=31337)

    # A strong zoom-in pushes every mode's edges past the frame on all four sides.
    for mode in range(MODES):
        add("zoom-in-8", mode, ["F3"] * 8)
    add("zoom-in-8-span8", FLOAT_DEPTH_MODE, ["F3"] * 8, span=8)
    for mode in (1, 5, 10):
        add("zoom-in-16", mode, ["F3"] * 16)
    # Lines past about 14 zoom steps leave the frame altogether on some models and draw nothing.
    for mode in (9, 11, 13):
        add("zoom-in-12", mode, ["F3"] * 12)
    add("zoom-in-2", 2, ["F3"] * 2)
    add("zoom-in-3-keypad", 7, ["KP_Add"] * 3)
    add("zoom-out-3", 0, ["F4"] * 3)
    add("zoom-out-3", 6, ["F4"] * 3)
    add("zoom-out-10", 12, ["F4"] * 10)
    add("zoom-out-2-keypad", 8, ["KP_Subtract"] * 2)
    add("zoom-in-out", 3, ["F3", "F4"])

    for mode in (0, 3, 4, 9, 10, 13):
        add("trail-4", mode, ["F1"], frames=4)
    add("trail-40", 11, ["F1"], frames=40)
    add("trail-off-4", 2, ["F1", "F1"], frames=4)

    for mode in (1, 4, 8, 12):
        add("frame40", mode, frames=40)
    add("frame40", FLOAT_DEPTH_MODE, frames=40)
    add("frame40-span8", FLOAT_DEPTH_MODE, frames=40, span=8)
    for mode in (2, 5, 10, 13):
        add("frame200", mode, frames=200)

    # The built-in objects: F2 once the heart, twice the tetrahedron, three times the model read again.
    for mode in range(MODES):
        add("heart", mode, ["F2"])
    # With its planar texture coordinates (0 to 512) the tetrahedron draws nothing in mode 5 at frame 0.
    for mode in (2, 3, 4, 6, 8, 9, 12):
        add("tetrahedron", mode, ["F2", "F2"])
    add("tetrahedron-spherical", 5, ["F2", "F2", "F5"])
    add("heart-span8", FLOAT_DEPTH_MODE, ["F2"], span=8)
    add("tetrahedron-span8", FLOAT_DEPTH_MODE, ["F2", "F2"], span=8)
    add("heart-spherical", 5, ["F2", "F5"])
    add("spherical-then-tetrahedron", 12, ["F5", "F2", "F2"])
    add("heart-zoom-in-8", 2, ["F2"] + ["F3"] * 8)
    add("tetrahedron-zoom-in-16", 4, ["F2", "F2"] + ["F3"] * 16)
    add("heart-trail-4", 9, ["F2", "F1"], frames=4)
    add("tetrahedron-frame40", 6, ["F2", "F2"], frames=40)
    for mode in (1, 5):
        add("model-again", mode, ["F2", "F2", "F2"])
    return cases


def build_cases(models):
    names = [os.path.basename(m) for m in models]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise SystemExit("golden.py: two models share the basename %s" % ", ".join(duplicates))
    cases = [c for m in models for c in model_cases(m)]
    ids = [c.id for c in cases]
    assert len(set(ids)) == len(ids), "case ids must be unique"
    return sorted(cases, key=lambda c: c.id)


def has_avx(render):
    """Whether the renderer offers the eight-lane span here: its --version line says so ("(sse2, avx)")."""
    done = subprocess.run(render + ["--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.returncode == 0 and ", avx)" in done.stdout.decode(errors="replace")


def file_hash(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def run_case(render, case):
    """Renders one case; returns (hashes as a dict, None) or (None, error text)."""
    with tempfile.TemporaryDirectory(prefix="kalvor_golden_") as scratch:
        outputs = {name: os.path.join(scratch, "out." + name) for name in OUTPUTS}
        outputs["maps"] = os.path.join(scratch, "maps")
        done = subprocess.run(case.command(render, outputs), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            return None, "exit %d: %s" % (done.returncode, done.stderr.decode(errors="replace").strip())
        hashes = {name: file_hash(outputs[name]) for name in OUTPUTS}
        if case.maps:
            for name in MAP_FILES:
                hashes[name] = file_hash(os.path.join(outputs["maps"], name))
        return hashes, None


def run_cases(render, cases, jobs):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return dict(zip([c.id for c in cases], pool.map(lambda c: run_case(render, c), cases)))


def format_row(case, hashes):
    fields = " ".join("%s=%s" % (name, hashes[name]) for name in OUTPUTS + MAP_FILES if name in hashes)
    return "%s | %s | %s" % (case.id, case.args_text(), fields)


def parse_table(path):
    """Rows of the table by case id: (arguments text, hashes)."""
    rows = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 3:
                raise SystemExit("%s:%d: expected 'id | arguments | hashes'" % (path, number))
            case_id, args, fields = parts
            hashes = dict(field.split("=", 1) for field in fields.split())
            if case_id in rows:
                raise SystemExit("%s:%d: case %s listed twice" % (path, number, case_id))
            rows[case_id] = (args, hashes)
    return rows


def compare(render, cases, rows, results):
    """Every difference between the cases' results and the table rows, one text each."""
    problems = []
    for case in cases:
        hashes, error = results[case.id]
        if case.id not in rows:
            problems.append("%s: not in the table\n  %s" % (case.id, case.command_text(render)))
            continue
        args, expected = rows[case.id]
        if error is not None:
            problems.append("%s: kalvor_render failed, %s\n  %s" % (case.id, error, case.command_text(render)))
        elif args != case.args_text():
            problems.append("%s: the table has arguments '%s', the case '%s'" % (case.id, args, case.args_text()))
        else:
            differing = [name for name in sorted(set(hashes) | set(expected)) if hashes.get(name) != expected.get(name)]
            if differing:
                problems.append("%s: %s differ%s\n  %s" % (case.id, ", ".join(differing),
                                                           "s" if len(differing) == 1 else "",
                                                           case.command_text(render)))
    known = {c.id for c in cases}
    for case_id in sorted(set(rows) - known):
        problems.append("%s: table row with no case" % case_id)
    return problems


def runnable(program, cases, rows):
    """The cases this renderer (`program`, without options) can draw here, and the table without the rows of
    those it cannot."""
    if has_avx(program):
        return cases, rows, 0
    wide = {c.id for c in cases if c.span == 8}
    return [c for c in cases if c.span != 8], {k: v for k, v in rows.items() if k not in wide}, len(wide)


def command_generate(args):
    cases = build_cases(args.models)
    if not has_avx(args.program):
        raise SystemExit("golden.py: generate needs the eight-lane span (an x86 SSE2 build on a processor with "
                         "AVX): the table holds --span 8 cases")
    results = run_cases(args.render, cases, args.jobs)
    failed = [(c, results[c.id][1]) for c in cases if results[c.id][1] is not None]
    for case, error in failed:
        print("%s: kalvor_render failed, %s\n  %s" % (case.id, error, case.command_text(args.render)))
    if failed:
        return 1
    models = " ".join(os.path.basename(m) for m in args.models)
    with open(args.out, "w") as f:
        f.write(HEADER.format(models=models, out=os.path.basename(args.out)))
        for case in cases:
            f.write(format_row(case, results[case.id][0]) + "\n")
    print("%d cases written to %s" % (len(cases), args.out))
    return 0


def case_mode(case):
    """The mode of a case, from its id (model/mNN/name)."""
    return int(case.id.split("/")[1][1:])


def command_check(args):
    cases, rows, skipped = runnable(args.program, build_cases(args.models), parse_table(args.table))
    if args.modes:
        modes = {int(m) for m in args.modes.split(",")}
        cases = [c for c in cases if case_mode(c) in modes]
        kept = {c.id for c in cases}
        rows = {k: v for k, v in rows.items() if k in kept}
    if skipped:
        print("skipped %d --span 8 cases: no eight-lane span here (no AVX, or a build without it)" % skipped)
    if not cases:
        return SKIP_EXIT
    problems = compare(args.render, cases, rows, run_cases(args.render, cases, args.jobs))
    for problem in problems:
        print(problem)
    print("%d cases, %d differences" % (len(cases), len(problems)))
    return 1 if problems else 0


def command_selftest(args):
    """Runs three cases against an edited copy of their rows: one hash changed, one row dropped, one stray
    row added, one row left as it is. Exactly the three edits must be reported."""
    cases, rows, _ = runnable(args.program, build_cases(args.models), parse_table(args.table))
    changed, dropped, kept = cases[0], cases[1], cases[2]
    edited = {c.id: rows[c.id] for c in (changed, kept)}
    args_text, hashes = edited[changed.id]
    hashes = dict(hashes, depth="0" * 64)
    edited[changed.id] = (args_text, hashes)
    edited["stray.3ds/m00/start"] = rows[kept.id]
    subset = [changed, dropped, kept]
    problems = compare(args.render, subset, edited, run_cases(args.render, subset, args.jobs))
    expected_starts = sorted([changed.id + ": depth differs", dropped.id + ": not in the table",
                              "stray.3ds/m00/start: table row with no case"])
    found = sorted(p.split("\n")[0] for p in problems)
    if found != expected_starts:
        print("check reported:\n  %s\nexpected:\n  %s" % ("\n  ".join(found), "\n  ".join(expected_starts)))
        return 1
    changed_report = next(p for p in problems if p.startswith(changed.id + ":"))
    if changed.command_text(args.render) not in changed_report:
        print("the report of a changed hash lacks the case's command line")
        return 1
    print("check reports a changed hash, a missing row and a stray row, and nothing else")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for name, table_option in (("generate", "--out"), ("check", "--table"), ("selftest", "--table")):
        command = commands.add_parser(name)
        command.add_argument("--render", required=True, help="the kalvor_render program")
        command.add_argument("--models", nargs="+", required=True, help="the 3DS models")
        command.add_argument(table_option, required=True, dest="table_path", help="the table file")
        command.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="renders run at once")
        command.add_argument("--emulator", default="",
                             help="command that runs the renderer (a cross build under an emulator)")
        command.add_argument("--threads", type=int, default=0,
                             help="threads drawing each frame (default: the renderer's, every processor)")
        command.add_argument("--map-lanes", type=int, choices=(4, 8),
                             help="lanes of the mapped triangles of modes 4, 6, 7 and 8 (default: the renderer's, the widest)")
        command.add_argument("--modes", default="", help="check the cases of these modes only (check)")
    args = parser.parse_args()
    # The program alone asks for --version; every case runs it with the options given here.
    args.program = shlex.split(args.emulator) + [args.render]
    args.render = list(args.program)
    if args.threads:
        args.render += ["--threads", str(args.threads)]
    if args.map_lanes:
        args.render += ["--map-lanes", str(args.map_lanes)]
    args.out = args.table = args.table_path
    args.jobs = max(1, args.jobs)
    return {"generate": command_generate, "check": command_check, "selftest": command_selftest}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
