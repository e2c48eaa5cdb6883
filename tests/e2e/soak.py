#!/usr/bin/env python3
"""Soak test of a desktop viewer under Xvfb: random keys for a while (modes, F1-F7, Tab, zoom kept within five
presses either way, so the object stays on screen), and all the time: no crash, frames still changing,
resident memory under a bound and, on runs longer than the settling minute, no growth after it beyond a limit.
Prints the figures. Arguments after `--` go to the viewer before the model (`-- --threads 4`)."""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_session import Failure, Session, check  # noqa: E402

ZOOM_IN, ZOOM_OUT = 1.2, 0.8  # the viewer's factors: not inverse, so the scale itself is tracked
ZOOM_PRESSES = 5
ZOOM_KEYS = {"F3": ZOOM_IN, "KP_Add": ZOOM_IN, "F4": ZOOM_OUT, "KP_Subtract": ZOOM_OUT}
OTHER_KEYS = ["space", "space", "space", "F1", "F2", "F5", "F6", "F7", "Tab"]  # Space most: fourteen modes
SETTLE_SECONDS = 60
SAMPLE_SECONDS = 5
SHOTS_FOR_CHANGE = 4  # screenshots in a row that may all show one frame before the picture counts as frozen
KIB = 1024


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no resident size for process %d" % pid)


class Soak:
    def __init__(self, args, session, window):
        self.args, self.session, self.window = args, session, window
        self.random = random.Random(args.seed)
        self.scale = 1.0
        self.keys = {}
        self.samples = []  # (seconds since start, resident KiB)
        self.checks = 0

    def next_key(self):
        while True:
            key = self.random.choice(OTHER_KEYS + list(ZOOM_KEYS))
            factor = ZOOM_KEYS.get(key)
            if factor is None:
                return key
            scaled = self.scale * factor
            if ZOOM_OUT ** ZOOM_PRESSES * 0.999 <= scaled <= ZOOM_IN ** ZOOM_PRESSES * 1.001:
                self.scale = scaled
                return key

    def press_key(self):
        key = self.next_key()
        self.session.press(self.window, key)
        self.keys[key] = self.keys.get(key, 0) + 1

    def check_frames_change(self):
        """Some screenshots in a row: the frame rows must not be the same in all of them."""
        first = self.session.screenshot(self.window).frame_hash()
        for _ in range(SHOTS_FOR_CHANGE - 1):
            if self.session.screenshot(self.window).frame_hash() != first:
                self.checks += 1
                return
        raise Failure("the picture no longer changes")

    def sample(self, elapsed):
        self.session.check_running()
        rss = resident_kib(self.session.viewer.pid)
        self.samples.append((elapsed, rss))
        check(rss <= self.args.rss_limit_mib * KIB, "resident memory %d KiB over the bound of %d MiB at %.0f s"
              % (rss, self.args.rss_limit_mib, elapsed))
        self.check_frames_change()

    def run(self):
        start = time.monotonic()
        next_sample = 0.0
        while True:
            elapsed = time.monotonic() - start
            if elapsed >= next_sample:
                self.sample(elapsed)
                next_sample += SAMPLE_SECONDS
            if elapsed >= self.args.seconds:
                return
            self.press_key()
            time.sleep(self.random.uniform(0.02, 2 * self.args.key_interval))

    def growth_after_settling(self):
        """Resident KiB gained from the sample at the settling minute to the largest one after it."""
        settled = [rss for t, rss in self.samples if t >= SETTLE_SECONDS]
        return max(settled) - settled[0] if len(settled) > 1 else None


def mean_costs(name, stderr_text):
    """The mean of the viewer's KALVOR_FPS reports, each a line that starts with the program's name:
    (frames/s, {phase: ms}) or None."""
    rates, phases = [], {}
    for line in stderr_text.splitlines():
        if not line.startswith(name + ": ") or " frames/s;" not in line:
            continue
        head, _, costs = line.partition("; ms per frame:")
        rates.append(float(head.split()[1]))
        for item in costs.split(","):
            name, value = item.split()
            if value != "-":
                phases.setdefault(name, []).append(float(value))
    if not rates:
        return None
    return sum(rates) / len(rates), {name: sum(v) / len(v) for name, v in phases.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--key-interval", type=float, default=0.15, help="mean seconds between two keys")
    parser.add_argument("--rss-limit-mib", type=float, default=256, help="bound on resident memory, always")
    parser.add_argument("--growth-limit-mib", type=float, default=1,
                        help="bound on resident growth after the first minute (runs longer than that)")
    parser.add_argument("viewer_args", nargs="*", help="after --: extra arguments of the viewer")
    args = parser.parse_args()
    name = os.path.basename(args.program)
    model = os.path.abspath(args.model)

    with Session() as session, tempfile.TemporaryFile() as log:
        env = session.env()
        env["KALVOR_FPS"] = "1"
        # The reports go to a file: a pipe nobody reads would fill up and stop the viewer.
        session.viewer = subprocess.Popen([os.path.abspath(args.program), *args.viewer_args, model], env=env,
                                          stdout=subprocess.DEVNULL, stderr=log)
        soak = None
        try:
            window = session.viewer_window()
            soak = Soak(args, session, window)
            soak.run()
            session.press(window, "Escape")
            try:
                code = session.viewer.wait(timeout=60)
            except subprocess.TimeoutExpired:
                raise Failure("the viewer did not end after Escape")
            check(code == 0, "exit code %d after Escape" % code)
            log.seek(0)
            check(mean_costs(name, log.read().decode(errors="replace")) is not None,
                  "no KALVOR_FPS report starting with '%s: ' on stderr" % name)
            growth = soak.growth_after_settling()
            if growth is not None:
                check(growth <= args.growth_limit_mib * KIB, "resident memory grew by %d KiB after the first "
                      "minute (limit %g MiB)" % (growth, args.growth_limit_mib))
        except Failure as failure:
            log.seek(0)
            print("FAILED %s soak: %s\n%s" % (name, failure, log.read().decode(errors="replace")[-2000:]),
                  file=sys.stderr)
            return 1
        finally:
            if soak is not None:
                report(name, args, soak, log)
    print("passed %s soak" % name)
    return 0


def report(name, args, soak, log):
    log.seek(0)
    costs = mean_costs(name, log.read().decode(errors="replace"))
    rss = [kib for _, kib in soak.samples]
    print("%s soak: %.0f s, seed %d, viewer arguments %r" % (name, soak.samples[-1][0] if soak.samples else 0,
                                                               args.seed, args.viewer_args))
    print("keys: %d (%s)" % (sum(soak.keys.values()),
                             ", ".join("%s %d" % kv for kv in sorted(soak.keys.items()))))
    print("frame-change checks passed: %d" % soak.checks)
    if rss:
        print("resident KiB: first %d, min %d, max %d, last %d" % (rss[0], min(rss), max(rss), rss[-1]))
        settled = [(t, kib) for t, kib in soak.samples if t >= SETTLE_SECONDS]
        if len(settled) > 1:
            print("resident KiB after the first minute: at %.0f s %d, max %d, growth %d" % (
                settled[0][0], settled[0][1], max(k for _, k in settled), soak.growth_after_settling() or 0))
    if costs:
        rate, phases = costs
        print("mean frames/s %.1f; ms per frame: %s" % (rate, ", ".join("%s %.2f" % kv for kv in phases.items())))


if __name__ == "__main__":
    sys.exit(main())
