#!/usr/bin/env python3
"""How long the two servers take to know a project, as multiples of `tarvex check --threads 1` over the same files.

usage: server_start.py TARVEX DIR [TURNS] [CORES]

`tarvex-server` and `tarvex-mcp` are taken from the folder of TARVEX. When TARVEX_DESIGNS names a folder of designs (as
for the design tests), the project is not DIR but a tree of copies of the designs in it, made in a scratch folder as
many times as it takes to hold 4,000 Verilog files. Every run is held to CORES processors (default eight, the first
of those this process may use). The language server is timed from its start to the end of its first scan's progress,
with the project as its one workspace folder; the agent's server from its start to the answer of its first call, a
`hierarchy` of the project. Each starts cold, with an empty cache directory, and then warm, from the cache that the
cold run left; the agent's server then starts warm once more with a `find` of the first top that its `hierarchy`
listed as its first call. The command line checks without its cache, configuration and ignore files. Each turn times
the six runs one after the other by the wall clock; the median of each ratio is given (default 5 turns), with the
run's CPU time (user and system, all threads) against its wall clock, the share of that CPU time spent in the kernel
and the minor page faults of the whole run.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def held_to(cores):
    allowed = sorted(os.sched_getaffinity(0))[:cores]
    return lambda: os.sched_setaffinity(0, allowed)


class Run:
    """One process, started now; `finish` waits for it and takes its CPU time. A check that finds files it cannot
    read ends with 2, and that is no failure of the run."""

    def __init__(self, command, cores, cwd=None):
        self.start = time.perf_counter()
        self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, preexec_fn=held_to(cores))
        self.wall = None

    def ready(self):
        self.wall = time.perf_counter() - self.start

    def finish(self):
        if self.process.stdin:
            self.process.stdin.close()
        _, status, usage = os.wait4(self.process.pid, 0)
        if self.wall is None:
            self.ready()
        self.process.stdout.close()
        if os.waitstatus_to_exitcode(status) not in (0, 1, 2):
            sys.exit(f"{self.process.args} failed with status {status}")
        return self.wall, usage.ru_utime, usage.ru_stime, usage.ru_minflt


def check(tarvex, root, cores):
    run = Run([tarvex, "check", "--no-config", "--no-gitignore", "--no-cache", "--threads", "1", "."], cores, root)
    run.process.stdout.read()
    return run.finish()


def agent(mcp, root, cache, cores, tool="hierarchy", arguments=None):
    """The run, and the text of the first call's answer."""
    run = Run([mcp, "--root", str(root), "--index-cache", str(cache)], cores)

    def ask(number, method, params):
        line = json.dumps({"jsonrpc": "2.0", "id": number, "method": method, "params": params}) + "\n"
        run.process.stdin.write(line.encode())
        run.process.stdin.flush()
        return json.loads(run.process.stdout.readline())

    ask(1, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                          "clientInfo": {"name": "bench", "version": "1"}})
    answer = ask(2, "tools/call", {"name": tool, "arguments": arguments or {}})
    run.ready()
    if "result" not in answer or answer["result"].get("isError"):
        sys.exit(f"{tool} failed: {answer}")
    return run.finish(), answer["result"]["content"][0]["text"]


def first_top(hierarchy):
    """The name of the first top that a `hierarchy` answer lists, on the line after its count."""
    lines = hierarchy.splitlines()
    if len(lines) < 2 or not lines[1].split():
        sys.exit(f"hierarchy listed no top: {hierarchy[:200]}")
    return lines[1].split()[0]


VERILOG = (".v", ".sv", ".vh", ".svh")


def copied_designs(folders, scratch, files=4000):
    """A tree under `scratch` of copies of the folders, each copy in a folder of its own, with at least `files`
    Verilog files."""
    per_copy = sum(name.endswith(VERILOG) for folder in folders for _, _, names in os.walk(folder) for name in names)
    if per_copy == 0:
        sys.exit("TARVEX_DESIGNS holds no Verilog file")
    tree = Path(scratch, "designs")
    for copy in range(-(-files // per_copy)):
        for number, folder in enumerate(folders):
            shutil.copytree(folder, tree / f"copy{copy}" / f"{number}-{Path(folder).name}", symlinks=True)
    return tree


class Messages:
    """The language server's messages, read from its output a large chunk at a time, so that the client spends little
    of the processors the server is held to."""

    def __init__(self, stream):
        self.descriptor = stream.fileno()
        self.pending = bytearray()

    def fill(self):
        chunk = os.read(self.descriptor, 1 << 16)
        if not chunk:
            sys.exit("the language server ended")
        self.pending += chunk

    def next(self):
        while (end := self.pending.find(b"\r\n\r\n")) < 0:
            self.fill()
        length = next(int(field.split(b":")[1]) for field in self.pending[:end].split(b"\r\n")
                      if field.lower().startswith(b"content-length:"))
        start = end + 4
        while len(self.pending) < start + length:
            self.fill()
        message = json.loads(self.pending[start:start + length])
        del self.pending[:start + length]
        return message


def editor(server, root, storage, cores):
    run = Run([server], cores)
    messages = Messages(run.process.stdout)

    def send(message):
        body = json.dumps(message).encode()
        run.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        run.process.stdin.flush()

    uri = "file://" + str(root)
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {
        "capabilities": {"workspace": {"configuration": True}, "window": {"workDoneProgress": True}},
        "rootUri": uri, "workspaceFolders": [{"uri": uri, "name": "bench"}],
        "initializationOptions": {"storagePath": str(storage)}}})
    send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    while True:
        message = messages.next()
        if message.get("method") == "workspace/configuration":
            send({"jsonrpc": "2.0", "id": message["id"],
                  "result": [{"index": {"scope": "workspace", "logFiles": False}}]})
        elif "method" in message and "id" in message:
            send({"jsonrpc": "2.0", "id": message["id"], "result": None})
        elif message.get("method") == "$/progress" and message["params"]["value"]["kind"] == "end":
            break
    run.ready()
    send({"jsonrpc": "2.0", "id": 2, "method": "shutdown", "params": None})
    while messages.next().get("id") != 2:
        pass
    send({"jsonrpc": "2.0", "method": "exit", "params": None})
    return run.finish()


def main():
    if len(sys.argv) not in range(3, 6):
        sys.exit(__doc__)
    tarvex = Path(sys.argv[1]).resolve()
    turns = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    cores = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    with tempfile.TemporaryDirectory() as designs:
        parent = os.environ.get("TARVEX_DESIGNS", "")
        designs_listed = sorted(str(entry) for entry in Path(parent).iterdir() if entry.is_dir()) if parent else []
        root = copied_designs(designs_listed, designs) if designs_listed else Path(sys.argv[2]).resolve()
        measure(tarvex, root, turns, cores)


def measure(tarvex, root, turns, cores):
    server, mcp = tarvex.with_name("tarvex-server"), tarvex.with_name("tarvex-mcp")
    names = ["editor cold", "editor warm", "agent cold", "agent warm", "agent find"]
    ratios, cpu, kernel, faults = ({name: [] for name in names} for _ in range(4))
    seconds = []
    for _ in range(turns):
        with tempfile.TemporaryDirectory() as scratch:
            line, _, _, _ = check(tarvex, root, cores)
            seconds.append(line)
            runs = {}
            runs["editor cold"] = editor(server, root, Path(scratch, "editor"), cores)
            runs["editor warm"] = editor(server, root, Path(scratch, "editor"), cores)
            runs["agent cold"], tops = agent(mcp, root, Path(scratch, "agent"), cores)
            runs["agent warm"], _ = agent(mcp, root, Path(scratch, "agent"), cores)
            runs["agent find"], _ = agent(mcp, root, Path(scratch, "agent"), cores, "find", {"name": first_top(tops)})
            for name, (wall, user, system, minor_faults) in runs.items():
                ratios[name].append(wall / line)
                cpu[name].append((user + system) / wall)
                kernel[name].append(system / max(user + system, 1e-9))
                faults[name].append(minor_faults)
    print(f"servers' start on {cores} cores, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors; "
          f"`tarvex check --threads 1` {statistics.median(seconds):.3f} s")
    for name in names:
        print(f"{name:12} {statistics.median(ratios[name]):.3f}x check/1 wall clock, "
              f"CPU {statistics.median(cpu[name]):.1f}x its wall clock, "
              f"{100 * statistics.median(kernel[name]):.0f}% of it in the kernel, "
              f"{statistics.median(faults[name]) / 1000:.1f}k page faults (runs: "
              + " ".join(f"{ratio:.3f}" for ratio in ratios[name]) + ")")


if __name__ == "__main__":
    main()
