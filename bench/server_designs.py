#!/usr/bin/env python3
"""Run tarvex-server on real designs as an editor would, and compare what it publishes with a fresh server's.

usage: server_designs.py TARVEX_SERVER DIR [EDITS] [SEED]

`tarvex` is taken from the folder of TARVEX_SERVER.

The server indexes DIR (its only workspace folder, scope "workspace", cache in a temporary directory), then EDITS
random edits (default 200) are typed into random source files one character at a time, waiting for the published
diagnostics after each word. At the end a second server, started afresh with the edited texts open, must publish
the same diagnostics for every edited file, and for each edited file that parses, its lint findings must be those
that `tarvex check` reports for the same texts in a copy of DIR (lines and rules). Prints the indexing time, the file count and the verdict.
"""
import json
import os
import queue
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from urllib.parse import quote

SUFFIXES = {".v", ".vh", ".sv", ".svh"}


def uri_path(uri):
    from urllib.parse import unquote
    return unquote(uri[len("file://"):])


def uri_of(path):
    return "file://" + quote(str(path))


class Server:
    def __init__(self, program, root, storage):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.messages = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.kept = []
        self.next_id = 1
        caps = {"workspace": {"configuration": True}, "window": {"workDoneProgress": True}}
        self.request("initialize", {"capabilities": caps, "rootUri": uri_of(root),
                                    "workspaceFolders": [{"uri": uri_of(root), "name": "design"}],
                                    "initializationOptions": {"storagePath": str(storage)}})
        self.notify("initialized", {})
        configuration = self.wait(lambda m: m.get("method") == "workspace/configuration")
        self.send({"jsonrpc": "2.0", "id": configuration["id"],
                   "result": [{"index": {"scope": "workspace", "logFiles": False}}]})

    def _read(self):
        stream = self.process.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                byte = stream.read(1)
                if not byte:
                    self.messages.put(None)
                    return
                header += byte
            length = int(header.split(b":")[1].split(b"\r\n")[0])
            self.messages.put(json.loads(stream.read(length)))

    def send(self, message):
        body = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.wait(lambda m: m.get("id") == self.next_id and "method" not in m)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def wait(self, matches, limit=600):
        for i, message in enumerate(self.kept):
            if matches(message):
                return self.kept.pop(i)
        deadline = time.monotonic() + limit
        while True:
            message = self.messages.get(timeout=max(0.1, deadline - time.monotonic()))
            if message is None:
                raise SystemExit("the server ended")
            if matches(message):
                return message
            self.kept.append(message)

    def diagnostics(self, uri):
        return self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                         and m["params"]["uri"] == uri)["params"]["diagnostics"]

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        return self.process.wait(timeout=60)


def main():
    program, root = sys.argv[1], Path(sys.argv[2]).resolve()
    edits = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    files = sorted(p for p in root.rglob("*") if p.suffix in SUFFIXES and p.is_file() and p.stat().st_size < 200_000)
    with tempfile.TemporaryDirectory() as storage:
        started = time.monotonic()
        server = Server(program, root, Path(storage) / "a")
        end = server.wait(lambda m: m.get("method") == "$/progress" and m["params"]["value"]["kind"] == "end")
        indexed = time.monotonic() - started
        texts, versions, last = {}, {}, {}
        for _ in range(edits):
            path = rng.choice(files)
            uri = uri_of(path)
            if uri not in texts:
                try:
                    texts[uri] = path.read_text()
                except UnicodeDecodeError:
                    continue
                versions[uri] = 1
                server.notify("textDocument/didOpen", {"textDocument": {
                    "uri": uri, "languageId": "systemverilog", "version": 1, "text": texts[uri]}})
                last[uri] = server.diagnostics(uri)
            lines = texts[uri].split("\n")
            line = rng.randrange(len(lines))
            column = rng.randrange(len(lines[line]) + 1)
            if any(ord(c) > 127 for c in lines[line][:column]):
                continue
            for character in rng.choice(["wire w;", " x", ";", "(", "end", "begin", "  "]):
                lines[line] = lines[line][:column] + character + lines[line][column:]
                versions[uri] += 1
                position = {"line": line, "character": column}
                server.notify("textDocument/didChange", {
                    "textDocument": {"uri": uri, "version": versions[uri]},
                    "contentChanges": [{"range": {"start": position, "end": position}, "text": character}]})
                column += 1
            texts[uri] = "\n".join(lines)
            # The pause after a word: the diagnostics of the new text.
            last[uri] = server.diagnostics(uri)
        first_status = server.stop()

        fresh = Server(program, root, Path(storage) / "b")
        fresh.wait(lambda m: m.get("method") == "$/progress" and m["params"]["value"]["kind"] == "end")
        differing = []
        for uri, text in texts.items():
            fresh.notify("textDocument/didOpen", {"textDocument": {
                "uri": uri, "languageId": "systemverilog", "version": 1, "text": text}})
            if fresh.diagnostics(uri) != last[uri]:
                differing.append(f"{uri} (against a fresh server)")
        second_status = fresh.stop()

        copy = Path(storage) / "copy"
        shutil.copytree(root, copy, symlinks=True)
        for uri, text in texts.items():
            (copy / Path(uri_path(uri)).relative_to(root)).write_text(text)
        tarvex = Path(program).with_name("tarvex")
        report = subprocess.run([str(tarvex), "check", "--output-format", "json", str(copy)], capture_output=True,
                                text=True).stdout
        found = json.loads(report[:report.rindex("]") + 1]) if "]" in report else []
        by_file = {}
        for finding in found:
            name = Path(finding["filename"])
            if not name.is_absolute():
                name = Path.cwd() / name
            by_file.setdefault(str(name.resolve()), []).append((finding["location"]["line"], finding["rule"]))
        compared = 0
        for uri in texts:
            if any("code" not in d for d in last[uri]):
                continue  # the command line lints no file that does not parse
            compared += 1
            served = sorted((d["range"]["start"]["line"] + 1, d["code"]) for d in last[uri])
            copied = str((copy / Path(uri_path(uri)).relative_to(root)).resolve())
            if served != sorted(by_file.get(copied, [])):
                only_server = sorted(set(served) - set(by_file.get(copied, [])))
                only_cli = sorted(set(by_file.get(copied, [])) - set(served))
                differing.append(f"{uri} (against the command line: server only {only_server}, "
                                 f"command line only {only_cli})")
    print(f"{root.name}: {end['params']['value']['message']} in {indexed:.2f} s; {edits} edits in {len(texts)} files, "
          f"{compared} of them compared with the command line")
    for uri in differing:
        print(f"  differs: {uri}")
    ok = not differing and first_status == 0 and second_status == 0
    print("PASS" if ok else "FAIL")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
