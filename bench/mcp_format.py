#!/usr/bin/env python3
"""How long tarvex-mcp's `format` of a whole directory takes, as a multiple of the command line's format of it.

usage: mcp_format.py TARVEX DIR [TURNS]

`tarvex-mcp` is taken from the folder of TARVEX. Both format a fresh copy of DIR in place: the command line with
`--no-cache` (the tool keeps no cache either) and `--threads 1` (the tool formats one file after the other), and
also with its default threads for comparison; the tool in one `format` call with `files` ".", timed from the request
to its answer, after a first call has loaded the project. Each turn times all three on new copies, in turn, by the
wall clock; the medians are given (default 5 turns). The written files must be byte for byte alike.
"""
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SUFFIXES = {".v", ".vh", ".sv", ".svh"}


def fresh_copy(source, scratch, name):
    target = Path(scratch, name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target, symlinks=True)
    return target


def command_line(tarvex, copy, threads):
    arguments = [tarvex, "format", "--no-cache"] + (["--threads", "1"] if threads == 1 else []) + ["."]
    start = time.perf_counter()
    subprocess.run(arguments, cwd=copy, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def tool(mcp, copy):
    process = subprocess.Popen([mcp, "--root", str(copy)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)

    def ask(number, method, params):
        line = json.dumps({"jsonrpc": "2.0", "id": number, "method": method, "params": params}) + "\n"
        process.stdin.write(line.encode())
        process.stdin.flush()
        return json.loads(process.stdout.readline())

    ask(1, "initialize", {})
    ask(2, "tools/call", {"name": "hierarchy", "arguments": {}})
    start = time.perf_counter()
    answer = ask(3, "tools/call", {"name": "format", "arguments": {"files": "."}})
    elapsed = time.perf_counter() - start
    process.stdin.close()
    process.wait()
    return elapsed, answer["result"]["content"][0]["text"].split("\n")[0]


def texts(root):
    return {p.relative_to(root): p.read_bytes() for p in sorted(root.rglob("*")) if p.suffix in SUFFIXES}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tarvex = str(Path(sys.argv[1]).resolve())
    mcp = str(Path(tarvex).with_name("tarvex-mcp"))
    source = Path(sys.argv[2]).resolve()
    turns = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    one, many, calls = [], [], []
    with tempfile.TemporaryDirectory() as scratch:
        for _ in range(turns):
            cli_copy = fresh_copy(source, scratch, "cli")
            one.append(command_line(tarvex, cli_copy, 1))
            many.append(command_line(tarvex, fresh_copy(source, scratch, "threads"), 0))
            tool_copy = fresh_copy(source, scratch, "tool")
            elapsed, summary = tool(mcp, tool_copy)
            calls.append(elapsed)
            if texts(cli_copy) != texts(tool_copy):
                sys.exit("the tool and the command line wrote different files")
    cli, threads, call = statistics.median(one), statistics.median(many), statistics.median(calls)
    print(f"mcp format of {len(texts(source))} files ({summary}): {call / cli:.2f}x the command line's format with "
          f"one thread ({call * 1e3:.0f} ms against {cli * 1e3:.0f} ms; default threads {threads * 1e3:.0f} ms)")


if __name__ == "__main__":
    main()
