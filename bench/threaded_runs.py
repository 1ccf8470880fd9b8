#!/usr/bin/env python3
"""How long `tarvex --check` and `tarvex check` take over DIR on one, two, four and eight threads, as multiples of
`gzip -6` on one thread over the same bytes.

usage: threaded_runs.py TARVEX DIR [TURNS]

Neither run writes: both go without the cache, the configuration and the ignore files, so every file is read, parsed
and checked each time. Each turn times gzip and the four runs one after the other by the wall clock; the median of
each ratio is given (default 7 turns). Beside it stands the CPU time of the run (user and system, all threads) against
gzip's: on a machine that others share, eight threads may not get eight processors, and then the CPU time tells
whether the work grew or only waited. Each count of threads also gives its speed-up over one thread and the seconds of
CPU time that all its threads spent.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SUFFIXES = {".v", ".vh", ".sv", ".svh"}
ISOLATED = ["--no-config", "--no-gitignore", "--no-cache"]


def timed(command, cwd):
    """The wall-clock and the CPU seconds of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1, 2):
        sys.exit(f"{command} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    tarvex, root = os.path.abspath(sys.argv[1]), Path(sys.argv[2])
    turns = int(sys.argv[3]) if len(sys.argv) == 4 else 7
    files = sorted(p for p in root.rglob("*") if p.suffix in SUFFIXES and p.is_file())
    runs = {}
    for threads in "1", "2", "4", "8":
        runs[f"--check/{threads}"] = [tarvex, "--check", *ISOLATED, "--threads", threads, "."]
        runs[f"check/{threads}"] = [tarvex, "check", *ISOLATED, "--threads", threads, "."]

    with tempfile.NamedTemporaryFile(suffix=".txt") as joined:
        for path in files:
            joined.write(path.read_bytes())
        joined.flush()
        gzip = ["gzip", "-6", "-c", joined.name]
        walls, cpus, seconds = ({name: [] for name in runs} for _ in range(3))
        for _ in range(turns):
            gzip_wall, gzip_cpu = timed(gzip, root)
            for name, command in runs.items():
                wall, cpu = timed(command, root)
                walls[name].append(wall / gzip_wall)
                cpus[name].append(cpu / gzip_cpu)
                seconds[name].append(cpu)

    print(f"{len(files)} files, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for name in runs:
        one_thread = statistics.median(walls[name.split("/")[0] + "/1"])
        print(f"{name:10} {statistics.median(walls[name]):.2f}x gzip -6 wall clock, "
              f"{statistics.median(cpus[name]):.2f}x its CPU time, {statistics.median(seconds[name]):.3f} s of CPU, "
              f"speed-up {one_thread / statistics.median(walls[name]):.2f} (runs: "
              + " ".join(f"{ratio:.2f}" for ratio in walls[name]) + ")")


if __name__ == "__main__":
    main()
