"""What the install and package tests share: running a command with its output kept, and listing a tree."""
import os
import subprocess


def run(command, timeout, **kwargs):
    """Runs `command` with its output and errors kept as text; `timeout` guards against a hang."""
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                          timeout=timeout, **kwargs)


def files_under(root):
    """Every file and symbolic link under `root`, relative to it."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found
