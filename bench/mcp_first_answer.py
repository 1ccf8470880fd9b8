#!/usr/bin/env python3
"""How long tarvex-mcp takes to its first answer when it starts from its own index cache, as a multiple of a start
without one, for two builds side by side.

usage: mcp_first_answer.py MCP_BEFORE MCP_AFTER DIR MODULE [TURNS]
       mcp_first_answer.py MCP_BEFORE MCP_AFTER --generated [TURNS]

Each program is started with `--root DIR` and a cache folder of its own, and timed by the wall clock from its start to
its first answer, for each of three calls: `hierarchy`, `find` of MODULE, and the
same `find` with `refs`. A cold start has an empty cache folder; the cached start follows it with the cache the cold
one wrote at its exit. Each turn times both programs, in turn, for every call; the medians are given (default 5 turns),
the ratio as the median of each turn's, which a busy machine shifts less than it shifts the times. Each program's
answers must be alike from the cache and without it.

`--generated` writes a design of its own instead, of the shape that made the cache cost most: 3,000 modules of many
small statements, one in thirty instantiating `leaf`, whose `find` is timed.
"""
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def first_answer(mcp, root, cache, name, arguments):
    start = time.perf_counter()
    process = subprocess.Popen([mcp, "--root", str(root), "--index-cache", str(cache)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    requests = [{"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}},
                {"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": {"name": name, "arguments": arguments}}]
    process.stdin.write("".join(json.dumps(request) + "\n" for request in requests).encode())
    process.stdin.flush()
    process.stdout.readline()
    answer = json.loads(process.stdout.readline())
    elapsed = time.perf_counter() - start
    process.stdin.close()
    process.wait()
    return elapsed, answer["result"]["content"][0]["text"]


def generated_design(scratch):
    root = Path(scratch, "generated")
    Path(root, ".git").mkdir(parents=True)
    Path(root, "leaf.sv").write_text("module leaf (input logic a, output logic y);\n  assign y = ~a;\nendmodule\n")
    for n in range(3000):
        lines = [f"module m{n} (input logic [63:0] i, output logic [63:0] o);"]
        lines += [f"  logic s{n}_{k};" for k in range(64)]
        for k in range(64):
            lines.append(f"  assign s{n}_{k} = i[{k}] ^ i[{k * 7 % 64}];")
            lines.append(f"  assign o[{k}] = s{n}_{k} & s{n}_{(k + 1) % 64};")
        if n % 30 == 0:
            lines.append("  leaf u_leaf (.a(i[0]), .y());")
        Path(root, f"m{n}.sv").write_text("\n".join(lines + ["endmodule"]) + "\n")
    return root


def main():
    generated = len(sys.argv) > 3 and sys.argv[3] == "--generated"
    if len(sys.argv) not in ((4, 5) if generated else (5, 6)):
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    turns_at = 4 if generated else 5
    turns = int(sys.argv[turns_at]) if len(sys.argv) > turns_at else 5
    scratch = tempfile.mkdtemp(prefix="tarvex-bench-first-answer-")
    try:
        if generated:
            root, module = generated_design(scratch), "leaf"
        else:
            root, module = Path(sys.argv[3]).resolve(), sys.argv[4]
        calls = {"hierarchy": ("hierarchy", {}), "find": ("find", {"name": module}),
                 "find_refs": ("find", {"name": module, "refs": True})}
        times = {(program, call, start): [] for program in ("before", "after") for call in calls
                 for start in ("cold", "cached")}
        for _ in range(turns):
            for call, (name, arguments) in calls.items():
                for program, mcp in (("before", before), ("after", after)):
                    cache = Path(scratch, program)
                    shutil.rmtree(cache, ignore_errors=True)
                    cold, cold_answer = first_answer(mcp, root, cache, name, arguments)
                    cached, cached_answer = first_answer(mcp, root, cache, name, arguments)
                    if cold_answer != cached_answer:
                        sys.exit(f"{program}: `{call}` answers otherwise from the cache")
                    times[(program, call, "cold")].append(cold)
                    times[(program, call, "cached")].append(cached)
        print(f"{root} (`{module}`), medians of {turns} turns")
        print(f"{'call':<10} {'build':<7} {'cold ms':>8} {'cached ms':>10} {'cached/cold':>12}")
        for call in calls:
            for program in ("before", "after"):
                colds, cacheds = times[(program, call, "cold")], times[(program, call, "cached")]
                ratio = statistics.median(cached / cold for cold, cached in zip(colds, cacheds))
                print(f"{call:<10} {program:<7} {statistics.median(colds) * 1e3:8.0f} "
                      f"{statistics.median(cacheds) * 1e3:10.0f} {ratio:12.2f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
