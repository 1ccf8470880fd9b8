#!/usr/bin/env python3
"""What writing many files of one folder costs beside writing as many over many folders: `tarvex` formats 2,000
untidy files in place, all in one folder or five to a folder over 400 folders, and the ratio of the two wall-clock
times is given for each build named, measured by turns in the same run so that both see the same machine, with the
CPU time of the runs (user and system, all threads), which tells whether a slower run worked more or only waited.

usage: folder_writes.py TARVEX [TARVEX...] [--turns N]

Each run goes without the cache and the configuration, so every file is read, formatted and replaced each time; the
trees are written again before each run. The median of each build's times is given, with the ratio of one folder to
many (default 5 turns).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FILES = 2000
FOLDERS = 400
UNTIDY = "module m{n} (input logic a, output logic b);\n\tassign   b = a;\nendmodule\n"


def lay_out(root, folders):
    """The untidy files, `FILES / folders` to a folder, and the list of their relative paths."""
    shutil.rmtree(root, ignore_errors=True)
    (root / ".git").mkdir(parents=True)
    (root / ".git" / "HEAD").write_text("")
    for n in range(FILES):
        folder = root / f"d{n % folders}"
        folder.mkdir(exist_ok=True)
        (folder / f"m{n}.sv").write_text(UNTIDY.format(n=n))


def timed(tarvex, root):
    """The wall-clock and the CPU seconds of one run."""
    start = time.perf_counter()
    child = subprocess.Popen([tarvex, "--no-cache", "--no-config", "."], cwd=root, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{tarvex} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    arguments = sys.argv[1:]
    turns = 5
    if "--turns" in arguments:
        at = arguments.index("--turns")
        turns = int(arguments[at + 1])
        del arguments[at:at + 2]
    if not arguments:
        sys.exit(__doc__)
    builds = [os.path.abspath(tarvex) for tarvex in arguments]
    times = {(tarvex, folders): [] for tarvex in builds for folders in (1, FOLDERS)}
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch) / "tree"
        for _ in range(turns):
            for tarvex in builds:
                for folders in (1, FOLDERS):
                    lay_out(root, folders)
                    times[(tarvex, folders)].append(timed(tarvex, root))
    print(f"{FILES} files in place, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for tarvex in builds:
        (one, one_cpu), (many, many_cpu) = ([statistics.median(run[k] for run in times[(tarvex, folders)]) for k in (0, 1)]
                                            for folders in (1, FOLDERS))
        print(f"{tarvex}: one folder {one:.3f} s, {FOLDERS} folders {many:.3f} s, ratio {one / many:.2f} "
              f"(CPU {one_cpu:.3f} s against {many_cpu:.3f} s)")


if __name__ == "__main__":
    main()
