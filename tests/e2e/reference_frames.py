#!/usr/bin/env python3
"""Renders, with kalvor_render, the 256 frames of one full turn for each key sequence asked for, and writes
the hash of each (as a screenshot of the viewer's frame rows would give it) to a JSON table. The spin has
256 orientations, so any frame the viewer shows must be one of them. Frame K is the last of K + 1 frames."""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_session  # noqa: E402

TURN = 256


def render_frame(render, model, keys, frame, scratch, size=None):
    out = os.path.join(scratch, "frame%03d-%s.raw" % (frame, size or "default"))
    command = [render, "--model", model, "--frames", str(frame + 1), "--raw", out]
    if keys:
        command += ["--keys", keys]
    if size:
        command += ["--size", size]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(command), done.returncode, done.stderr.decode()))
    with open(out, "rb") as f:
        raw = f.read()
    os.remove(out)
    if size:
        width, height = (int(v) for v in size.split("x"))
        return viewer_session.frame_hash_of_raw(raw, width, height)
    return viewer_session.frame_hash_of_raw(raw)


def stamp_of(render, model, keys_list, sizes):
    def file_stamp(path):
        st = os.stat(path)
        return [os.path.abspath(path), st.st_size, st.st_mtime_ns]
    return {"render": file_stamp(render), "model": file_stamp(model), "keys": sorted(keys_list),
            "sizes": sorted(sizes)}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--render", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--keys", action="append", required=True, help="a key sequence ('' for none)")
    parser.add_argument("--size", action="append", default=[],
                        help="WxH: the turn with no keys at this frame size too, under the key '@WxH'")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    model = args.model
    stamp = stamp_of(args.render, model, args.keys, args.size)
    try:
        with open(args.out) as f:
            if json.load(f).get("stamp") == stamp:
                print("reference frames up to date")
                return 0
    except (OSError, ValueError):
        pass

    table = {"stamp": stamp}
    workers = max(1, min(8, (os.cpu_count() or 2) // 2))
    with tempfile.TemporaryDirectory(prefix="kalvor-refs-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for keys in args.keys:
            table[keys] = list(pool.map(lambda k: render_frame(args.render, model, keys, k, scratch), range(TURN)))
            distinct = len(set(table[keys]))
            print("keys %r: %d distinct frames of %d" % (keys, distinct, TURN))
            if distinct < 2:
                print("the object does not turn: reference frames are useless", file=sys.stderr)
                return 1
        for size in args.size:
            table["@" + size] = list(pool.map(lambda k: render_frame(args.render, model, "", k, scratch, size),
                                              range(TURN)))
    temporary = args.out + ".tmp"
    with open(temporary, "w") as f:
        json.dump(table, f)
    os.replace(temporary, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
