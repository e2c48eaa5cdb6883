#!/usr/bin/env python3
"""Runs one command on a fresh Xvfb display and exits with its status: for tests that need fonts and a screen
but drive no window."""

import subprocess
import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_session import Session  # noqa: E402


def main():
    command = sys.argv[1:]
    if not command:
        print("usage: on_display.py COMMAND [ARG...]", file=sys.stderr)
        return 2
    with Session() as session:
        return subprocess.run(command, env=session.env()).returncode


if __name__ == "__main__":
    sys.exit(main())
