#!/usr/bin/env python3
"""How long a request right after an open or a save waits, beside 100,000 empty folders, for two builds of the server.

usage: server_request_after_save.py SERVER BASELINE [ROUNDS]

Both servers are started on one project, 20 sources in rtl/ and 100,000 empty folders in sim/ (a simulator's output
that nobody told the server to ignore), made an hour ago, for an editor that sends no file events, so that each open
and save owes a look at every folder. Each round (default 20) opens a source in one server and then in the other,
asks for its documentSymbol at once and times the answer; then saves it, with its text, and does the same; then
closes it. The median of each build's times is given, with their ratio, measured under the same load.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SOURCES = 20
RUNS, FOLDERS_PER_RUN = 100, 1000


def make_project(root):
    for i in range(SOURCES):
        inner = f"  m{i + 1} u_m ();\n" if i + 1 < SOURCES else ""
        (root / "rtl").mkdir(parents=True, exist_ok=True)
        (root / "rtl" / f"m{i}.sv").write_text(f"module m{i};\n{inner}endmodule\n")
    for run in range(RUNS):
        for folder in range(FOLDERS_PER_RUN):
            (root / "sim" / f"run{run}" / f"f{folder}").mkdir(parents=True)
    # A folder changed just before a look is listed again at each look: the tree is as an earlier run left it.
    made = time.time() - 3600
    for directory, _, _ in os.walk(root):
        os.utime(directory, (made, made))


class Server:
    """One server on pipes, with a thread that files its answers by id."""

    def __init__(self, program, root, storage):
        self.process = subprocess.Popen([program, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.answers, self.published, self.lock = {}, {}, threading.Condition()
        self.next_id = 1
        threading.Thread(target=self.read, daemon=True).start()
        self.ask("initialize", {"processId": os.getpid(), "rootUri": root.as_uri(), "capabilities": {},
                                "initializationOptions": {"storagePath": str(storage)}})
        self.notify("initialized", {})

    def read(self):
        stream = self.process.stdout
        while True:
            length = 0
            while (line := stream.readline().strip()):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            if not length:
                return
            message = json.loads(stream.read(length))
            with self.lock:
                if "id" in message and "method" not in message:
                    self.answers[message["id"]] = message
                elif message.get("method") == "textDocument/publishDiagnostics":
                    uri = message["params"]["uri"]
                    self.published[uri] = self.published.get(uri, 0) + 1
                self.lock.notify_all()

    def send(self, message):
        body = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def ask(self, method, params):
        request = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": request, "method": method, "params": params})
        with self.lock:
            self.lock.wait_for(lambda: request in self.answers)
            return self.answers.pop(request)

    def symbols_after(self, method, params, uri):
        """The time from the notification to the answer of the documentSymbol sent right behind it."""
        start = time.perf_counter()
        self.notify(method, params)
        self.ask("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        return (time.perf_counter() - start) * 1000

    def stop(self):
        self.ask("shutdown", None)
        self.notify("exit", None)
        self.process.wait()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = [os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    root = Path(tempfile.mkdtemp(prefix="tarvex-bench-after-save-"))
    storage = Path(tempfile.mkdtemp(prefix="tarvex-bench-storage-"))
    try:
        make_project(root)
        servers = [Server(program, root, storage / str(n)) for n, program in enumerate(programs)]
        times = [{"open": [], "save": []} for _ in servers]
        # The first open of each widens the scope over the whole tree, which is no part of the figures.
        first = (root / "rtl" / "m0.sv")
        for server in servers:
            server.symbols_after("textDocument/didOpen", {"textDocument": {
                "uri": first.as_uri(), "languageId": "systemverilog", "version": 1, "text": first.read_text()}},
                first.as_uri())
        for turn in range(rounds):
            source = root / "rtl" / f"m{1 + turn % (SOURCES - 1)}.sv"
            uri, text = source.as_uri(), source.read_text()
            for server, taken in zip(servers, times):
                taken["open"].append(server.symbols_after("textDocument/didOpen", {"textDocument": {
                    "uri": uri, "languageId": "systemverilog", "version": 1, "text": text}}, uri))
                taken["save"].append(server.symbols_after(
                    "textDocument/didSave", {"textDocument": {"uri": uri}, "text": text + "// saved\n"}, uri))
                server.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
            # Quiet for longer than the server waits before it publishes what a run of notifications owes.
            time.sleep(0.3)
        for server in servers:
            server.stop()
        for what in ("open", "save"):
            new, base = (statistics.median(taken[what]) for taken in times)
            print(f"documentSymbol right after {what}: {new:.1f} ms against {base:.1f} ms, ratio {new / base:.3f}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(storage, ignore_errors=True)


if __name__ == "__main__":
    main()
