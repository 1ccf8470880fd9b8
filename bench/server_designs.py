#!/usr/bin/env python3
"""Run tarvex-server on real designs as an editor would, and compare what it publishes with a fresh server's.

usage: server_designs.py TARVEX_SERVER DIR [EDITS] [SEED] [EVERY]

`tarvex` is taken from the folder of TARVEX_SERVER.

The server indexes DIR (its only workspace folder, scope "workspace", cache in a temporary directory) and must
report every source file below it as indexed. Then EDITS random edits (default 200) are typed into random source
files one character at a time; after each word the test pauses until the server has published and then been quiet
for a while (longer than the hold on a connection being typed). After each edit, what the server last published for
every open document must equal what `tarvex check` finds in a copy of DIR holding the same texts: the lint findings
(line and rule) and the first syntax error (line and message). After every EVERY-th edit (default 10) and after the
last, a server started afresh on DIR with the edited texts open must publish the same diagnostics for every open
document. Prints the indexing time, the counts and the verdict.
"""
import json
import os
import re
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
        self.published = {}  # uri -> (count, the last diagnostics)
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

    def _take(self, timeout):
        message = self.messages.get(timeout=timeout)
        if message is None:
            raise SystemExit("the server ended")
        if message.get("method") == "textDocument/publishDiagnostics":
            uri = message["params"]["uri"]
            count, _ = self.published.get(uri, (0, None))
            self.published[uri] = (count + 1, message["params"]["diagnostics"])
        return message

    def wait(self, matches, limit=600):
        for i, message in enumerate(self.kept):
            if matches(message):
                return self.kept.pop(i)
        deadline = time.monotonic() + limit
        while True:
            message = self._take(max(0.1, deadline - time.monotonic()))
            if matches(message):
                return message
            if message.get("method") != "textDocument/publishDiagnostics":
                self.kept.append(message)

    def published_count(self, uri):
        return self.published.get(uri, (0, None))[0]

    def settle(self, uri, before, quiet):
        """Waits for a publication of `uri` after the `before`-th, then for `quiet` seconds without a message."""
        deadline = time.monotonic() + 600
        while self.published_count(uri) <= before:
            self._take(max(0.1, deadline - time.monotonic()))
        while True:
            try:
                self._take(quiet)
            except queue.Empty:
                return

    def last(self, uri):
        return self.published[uri][1]

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        return self.process.wait(timeout=60)


# The server's hold on a connection being typed lasts 500 ms after the last keystroke.
QUIET = 0.8
ERROR = re.compile(r"^error: (.*): (?:parse|lex) error: (\d+):(\d+): (.*)$")


def check(tarvex, copy):
    """What `tarvex check` finds below `copy`: by resolved path, the (line, rule) of each finding and the first
    syntax error as (line, message)."""
    ran = subprocess.run([str(tarvex), "check", "--output-format", "json", str(copy)], capture_output=True, text=True,
                         cwd=copy)
    findings, errors = {}, {}
    for finding in json.loads(ran.stdout[:ran.stdout.rindex("]") + 1]):
        name = str((copy / finding["filename"]).resolve())
        findings.setdefault(name, []).append((finding["location"]["line"], finding["rule"]))
    for line in ran.stderr.splitlines():
        if match := ERROR.match(line):
            errors[str((copy / match[1]).resolve())] = (int(match[2]), match[4])
    return findings, errors


def served(diagnostics):
    """The server's diagnostics in the command line's terms: findings, and the first syntax error."""
    findings = sorted((d["range"]["start"]["line"] + 1, d["code"]) for d in diagnostics if "code" in d)
    errors = [(d["range"]["start"]["line"] + 1, d["message"]) for d in diagnostics
              if "code" not in d and d["severity"] == 1]
    return findings, errors[0] if errors else None


def fresh_differences(program, root, storage, texts, last):
    """The open documents whose diagnostics differ from those of a server started afresh with the same texts."""
    fresh = Server(program, root, storage)
    fresh.wait(lambda m: m.get("method") == "$/progress" and m["params"]["value"]["kind"] == "end")
    for uri, text in texts.items():
        fresh.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "systemverilog", "version": 1, "text": text}})
    for uri in texts:
        fresh.settle(uri, 0, 0.05)
    fresh.settle(next(iter(texts)), 0, QUIET)
    differing = [uri for uri in texts if fresh.last(uri) != last[uri]]
    if fresh.stop() != 0:
        differing.append("the fresh server's exit status")
    return differing


def main():
    program, root = sys.argv[1], Path(sys.argv[2]).resolve()
    edits = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    every = int(sys.argv[5]) if len(sys.argv) > 5 else 10
    sources = sorted(p for p in root.rglob("*") if p.suffix in SUFFIXES and p.is_file())
    files = [p for p in sources if p.stat().st_size < 200_000]
    tarvex = Path(program).resolve().with_name("tarvex")
    differing = []
    with tempfile.TemporaryDirectory() as storage:
        copy = Path(storage) / "copy"
        shutil.copytree(root, copy, symlinks=True)
        started = time.monotonic()
        server = Server(program, root, Path(storage) / "a")
        progress = 0
        while True:
            message = server.wait(lambda m: m.get("method") == "$/progress")
            progress += 1
            if message["params"]["value"]["kind"] == "end":
                break
        indexed = time.monotonic() - started
        summary = message["params"]["value"]["message"]
        if not summary.startswith(f"{len(sources)} files indexed"):
            differing.append(f"indexed: {summary}, of {len(sources)} source files")
        texts, versions, last, told = {}, {}, {}, {}
        cli_compared = fresh_compared = 0
        for edit in range(edits):
            path = rng.choice(files)
            uri = uri_of(path)
            if uri not in texts:
                try:
                    texts[uri] = path.read_text()
                except UnicodeDecodeError:
                    continue
                versions[uri] = 1
                before = server.published_count(uri)
                server.notify("textDocument/didOpen", {"textDocument": {
                    "uri": uri, "languageId": "systemverilog", "version": 1, "text": texts[uri]}})
                server.settle(uri, before, 0.05)
            lines = texts[uri].split("\n")
            line = rng.randrange(len(lines))
            column = rng.randrange(len(lines[line]) + 1)
            if any(ord(c) > 127 for c in lines[line][:column]):
                continue
            before = server.published_count(uri)
            for character in rng.choice(["wire w;", " x", ";", "(", "end", "begin", "  "]):
                lines[line] = lines[line][:column] + character + lines[line][column:]
                versions[uri] += 1
                position = {"line": line, "character": column}
                server.notify("textDocument/didChange", {
                    "textDocument": {"uri": uri, "version": versions[uri]},
                    "contentChanges": [{"range": {"start": position, "end": position}, "text": character}]})
                column += 1
            texts[uri] = "\n".join(lines)
            # The pause after a word: the diagnostics of the new text, and of the documents it changes.
            server.settle(uri, before, QUIET)
            for open_uri in texts:
                last[open_uri] = server.last(open_uri)
            (copy / Path(uri_path(uri)).relative_to(root)).write_text(texts[uri])
            findings, errors = check(tarvex, copy)
            for open_uri in texts:
                copied = str((copy / Path(uri_path(open_uri)).relative_to(root)).resolve())
                mine, error = served(last[open_uri])
                expected = errors.get(copied)
                if expected and error and error[1] == expected[1] and error[0] == expected[0] - 1:
                    # An error with an empty span on an empty line is shown on the line before.
                    lines = texts[open_uri].split("\n")
                    if expected[0] > len(lines) or not lines[expected[0] - 1]:
                        expected = error
                difference = None
                if mine != sorted(findings.get(copied, [])) or error != expected:
                    only_server = sorted(set(mine) - set(findings.get(copied, [])))
                    only_cli = sorted(set(findings.get(copied, [])) - set(mine))
                    difference = (f"{open_uri} against the command line: server only {only_server} {error}, "
                                  f"command line only {only_cli} {expected}")
                    # Told once until it changes.
                    if told.get(open_uri) != difference:
                        differing.append(f"after edit {edit + 1}: {difference}")
                told[open_uri] = difference
                cli_compared += 1
            if (edit + 1) % every == 0 or edit + 1 == edits:
                for open_uri in fresh_differences(program, root, Path(storage) / "b", texts, last):
                    differing.append(f"after edit {edit + 1}: {open_uri} against a fresh server")
                fresh_compared += len(texts)
        first_status = server.stop()
    print(f"{root.name}: {summary} ({len(sources)} source files, {progress} progress reports) in {indexed:.2f} s; "
          f"{edits} edits in {len(texts)} files; {cli_compared} publications compared with the command line, "
          f"{fresh_compared} with a fresh server")
    for difference in differing:
        print(f"  differs: {difference}")
    ok = not differing and first_status == 0
    print("PASS" if ok else "FAIL")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
