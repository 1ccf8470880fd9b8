#!/usr/bin/env python3
"""Record what both servers answer on real designs, and compare two such records.

usage: transcript.py record BIN OUT DIR...   drive tarvex-server and tarvex-mcp (taken from the folder BIN) over a
                                             copy of each DIR; write OUT/NAME.lsp.jsonl and OUT/NAME.mcp.jsonl
       transcript.py compare OLD NEW         compare two folders of records (or two records); list each difference

A record is a script played against a server: the same design and seed give the same questions, and a server that
behaves alike gives the same bytes. The language server is asked every request method its initialize answer
offers, and every method its route table (src/tarvex_server/server/router.cpp) names, at seeded positions of seeded
files: before and after edits typed into the open documents, and with each command it advertises, given well-formed
and malformed arguments. The agent is called with every tool and resource it lists, with valid and invalid
arguments, writing tools included; the record ends with the digest of every file the calls changed. A method or
tool that is offered but not driven fails the recording, so that a new one cannot go unrecorded.

Each line of a record is one question and its answer, with the requests the server sent back while answering
(an edit to apply, a document to show); the scratch folder's path is written as $ROOT. Requests the server sends
on its own time (progress, registrations, refreshes) are kept apart as a sorted list at the end, since when they
arrive depends on the clock. Compare ignores only what is meant to change: the programs' version. Environment:
SEED (default 1), FILES (files per design, default 16), POSITIONS (per file, default 8).
"""
import hashlib
import json
import os
import queue
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from pathlib import Path
from urllib.parse import quote

SUFFIXES = {".v", ".vh", ".sv", ".svh"}
ROUTER = Path(__file__).resolve().parent.parent / "src/tarvex_server/server/router.cpp"
TIMEOUT = 120

# Comments, strings, directives and numbers are passed over; what is left are names and keywords.
SKIPPED = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|`\w+|\\\S+|(?<![\w$])\d[\w']*|'[sS]?[bodhBODH]\s*[\w?]+",
                     re.S)
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_$]*")
KEYWORDS = set("""
always always_comb always_ff always_latch and assign automatic begin bit byte case casex casez class const default
else end endcase endclass endfunction endgenerate endinterface endmodule endpackage endtask enum extends for foreach
function generate genvar if import initial inout input int integer interface localparam logic module negedge new
or output package packed parameter posedge reg return signed static string struct task typedef union unique
unsigned virtual void while wire
""".split())
UNIT = re.compile(r"^\s*(?:virtual\s+)?(?:module|interface|package|class)\s+(?:automatic\s+|static\s+)?"
                  r"([A-Za-z_][A-Za-z0-9_$]*)", re.M)
MODULE = re.compile(r"^\s*module\s+(?:automatic\s+|static\s+)?([A-Za-z_][A-Za-z0-9_$]*)", re.M)
DECLARATION = re.compile(r"^\s*(?:wire|logic|reg|input|output|inout|parameter|localparam|typedef|function|task|int)\b"
                         r"[^;\n]*?([A-Za-z_][A-Za-z0-9_$]*)\s*(?:[;,=(\[)]|$)", re.M)

LINE_START_WORD = re.compile(r"^[ \t]*([A-Za-z_][A-Za-z0-9_$]*)\b", re.M)
PORT = re.compile(r"^[ \t]*(?:input|output|inout)\b[^;,\n]*?([A-Za-z_][A-Za-z0-9_$]*)[ \t]*(?:,|\n|\)|$)", re.M)
IMPORT = re.compile(r"^[ \t]*import\b", re.M)
ASSIGN = re.compile(r"^[ \t]*assign\b[^;\n]*;[^\n]*$", re.M)
ENDMODULE = re.compile(r"^endmodule\b", re.M)

# ---------------------------------------------------------------------------------------------------------------------
# Texts and positions


class Lines:
    """Offsets of one text against LSP positions: 0-based lines, UTF-16 columns."""

    def __init__(self, text):
        self.text = text
        self.starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def position(self, offset):
        lo, hi = 0, len(self.starts)
        while lo < hi:
            mid = (lo + hi) // 2
            if self.starts[mid] <= offset:
                lo = mid + 1
            else:
                hi = mid
        line = lo - 1
        start = self.starts[line]
        return {"line": line, "character": len(self.text[start:offset].encode("utf-16-le")) // 2}

    def range(self, start, end):
        return {"start": self.position(start), "end": self.position(end)}

    def line_range(self, first, last):
        last = min(last, len(self.starts) - 1)
        return {"start": {"line": first, "character": 0}, "end": {"line": last, "character": 0}}

    def count(self):
        return len(self.starts)


def names_in(text):
    """(offset, name) of every plain name that is no keyword, outside comments, strings and directives."""
    found, at = [], 0
    for skip in list(SKIPPED.finditer(text)) + [None]:
        end = skip.start() if skip else len(text)
        found += [(at + m.start(), m.group()) for m in NAME.finditer(text[at:end]) if m.group() not in KEYWORDS]
        at = skip.end() if skip else end
    return found


def uri_of(path):
    return "file://" + quote(str(path))


def sources(root):
    return sorted(p for p in Path(root).rglob("*") if p.suffix in SUFFIXES and p.is_file() and not p.is_symlink())


def read_text(path):
    try:
        return path.read_bytes().decode("utf-8")
    except (UnicodeDecodeError, OSError):
        return None


class Design:
    """The seeded choice of files, names and positions that both servers are asked about."""

    def __init__(self, root, name, seed, files, positions):
        self.root = root
        self.rng = random.Random(seed * 1_000_003 + zlib.crc32(name.encode()))
        texts = {p: read_text(p) for p in sources(root) if p.stat().st_size < 300_000}
        self.texts = {p: t for p, t in texts.items() if t is not None}
        listed = sorted(self.texts)
        self.files = sorted(self.rng.sample(listed, min(files, len(listed))))
        self.positions = positions
        self.modules = sorted({m.group(1) for t in self.texts.values() for m in MODULE.finditer(t)})
        self.units = sorted({m.group(1) for t in self.texts.values() for m in UNIT.finditer(t)})
        self.declared = []  # (file, line, name)
        for path in self.files:
            text = self.texts[path]
            for m in DECLARATION.finditer(text):
                self.declared.append((path, text.count("\n", 0, m.start(1)) + 1, m.group(1)))

    def relative(self, path):
        return str(path.relative_to(self.root))

    def carets(self, path):
        """Seeded (offset, name) places in the file: names, and a few offsets that need not be on one."""
        text = self.texts[path]
        names = names_in(text)
        chosen = self.rng.sample(names, min(self.positions, len(names)))
        chosen += [(self.rng.randrange(len(text) + 1), None) for _ in range(2)]
        return sorted(chosen, key=lambda c: (c[0], c[1] or ""))

    def sites(self, path):
        """Where the commands have something to work on: instantiations, header ports, imports, assignments."""
        text, modules = self.texts[path], set(self.modules)
        instances = [m.start(1) for m in LINE_START_WORD.finditer(text) if m.group(1) in modules]
        ports = [m.start(1) for m in PORT.finditer(text)]
        imports = [m.start() for m in IMPORT.finditer(text)]
        assigns = [(m.start(), m.end()) for m in ASSIGN.finditer(text)]
        ends = [m.start() for m in ENDMODULE.finditer(text)]
        pick = lambda items: sorted(self.rng.sample(items, min(2, len(items))))
        return {"instances": pick(instances), "ports": pick(ports), "imports": pick(imports),
                "assigns": pick(assigns), "ends": pick(ends)}

    def pick(self, items):
        return self.rng.choice(items) if items else None


# ---------------------------------------------------------------------------------------------------------------------
# The record


class Record:
    """Questions and answers in the order asked; paths below the scratch folder are written as $ROOT."""

    def __init__(self, scratch):
        self.scratch = str(scratch)
        self.scratch_uri = uri_of(scratch)
        self.entries = []
        self.unordered = []

    def clean(self, value):
        if isinstance(value, str):
            return value.replace(self.scratch_uri, "$ROOT_URI").replace(self.scratch, "$ROOT")
        if isinstance(value, list):
            return [self.clean(v) for v in value]
        if isinstance(value, dict):
            return {self.clean(k): self.clean(v) for k, v in value.items()}
        return value

    def add(self, entry):
        self.entries.append(self.clean(entry))

    def write(self, path):
        with open(path, "w", encoding="utf-8") as out:
            for number, entry in enumerate(self.entries, 1):
                out.write(json.dumps({"n": number, **entry}, sort_keys=True, ensure_ascii=False) + "\n")
            for entry in sorted(json.dumps(self.clean(e), sort_keys=True, ensure_ascii=False) for e in self.unordered):
                out.write(json.dumps({"n": "unordered", "sent": json.loads(entry)}, sort_keys=True,
                                     ensure_ascii=False) + "\n")


def changed_files(original, copy):
    """root-relative path -> sha256 of each file below `copy` that differs from `original` (None: removed)."""
    digest = {}
    before = {str(p.relative_to(original)) for p in Path(original).rglob("*") if p.is_file()}
    after = {str(p.relative_to(copy)) for p in Path(copy).rglob("*") if p.is_file()}
    for name in sorted(before | after):
        old, new = Path(original, name), Path(copy, name)
        if name not in after:
            digest[name] = None
        elif name not in before or old.read_bytes() != new.read_bytes():
            digest[name] = hashlib.sha256(new.read_bytes()).hexdigest()
    return digest


# ---------------------------------------------------------------------------------------------------------------------
# The language server


class LanguageClient:
    """tarvex-server over its standard streams; one question at a time, so that answers come in asking order."""

    # What the server asks of the editor, answered alike on every run.
    ATTACHED = {"workspace/applyEdit", "window/showDocument", "workspace/configuration"}

    def __init__(self, program, cwd, env, record):
        self.child = subprocess.Popen([program], cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
        self.record = record
        self.messages = queue.Queue()
        self.next_id = 0
        self.progress_ends = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        stream = self.child.stdout
        while True:
            length = None
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put(None)
                    return
                if not line.strip():
                    break
                name, _, value = line.decode("ascii", "replace").partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value)
            self.messages.put(json.loads(stream.read(length or 0)))

    def send(self, message):
        body = json.dumps(message).encode()
        self.child.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.child.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})
        self.record.add({"notify": method, "params": params})

    def _answer(self, message):
        method = message["method"]
        if method == "workspace/configuration":
            result = [{"index": {"scope": "workspace", "logFiles": False}} if item.get("section") == "tarvex" else None
                      for item in message.get("params", {}).get("items", [])]
        elif method == "workspace/applyEdit":
            # Nothing is applied, so that every later question sees the texts the script typed.
            result = {"applied": False, "failureReason": "a transcript applies no edits"}
        elif method == "window/showDocument":
            result = {"success": True}
        else:
            result = None
        self.send({"jsonrpc": "2.0", "id": message["id"], "result": result})
        return method in self.ATTACHED

    def _take(self, until, sent):
        """Messages up to the first for which `until` holds; what the server asks meanwhile is answered."""
        end = time.monotonic() + TIMEOUT
        while (left := end - time.monotonic()) > 0:
            try:
                message = self.messages.get(timeout=left)
            except queue.Empty:
                return None
            if message is None:
                return None
            if "method" in message and "id" in message:
                if self._answer(message):
                    sent.append({"method": message["method"], "params": message.get("params")})
                else:
                    self.record.unordered.append({"method": message["method"], "params": message.get("params")})
            elif "method" in message:
                if message["method"] == "$/progress" and message["params"]["value"].get("kind") == "end":
                    self.progress_ends.append(message["params"]["value"].get("message", ""))
                if until(message):
                    return message
            elif until(message):
                return message
        return None

    def ask(self, method, params):
        """The answer's result (None for an error), recorded with the requests sent back meanwhile."""
        self.next_id += 1
        number = self.next_id
        self.send({"jsonrpc": "2.0", "id": number, "method": method, "params": params})
        sent = []
        answer = self._take(lambda m: "method" not in m and m.get("id") == number, sent)
        entry = {"method": method, "params": params}
        if answer is None:
            entry["lost"] = f"no answer in {TIMEOUT} s"
        elif "error" in answer:
            entry["error"] = answer["error"]
        else:
            entry["result"] = answer.get("result")
        if sent:
            entry["sent"] = sent
        self.record.add(entry)
        return None if answer is None else answer.get("result")

    def wait_for_index(self):
        """Until the scan of the workspace, after the configuration's answer, has ended."""
        found = self._take(lambda m: m.get("method") == "$/progress" and m["params"]["value"].get("kind") == "end"
                           and not str(m["params"]["value"].get("message", "")).startswith("0 files"), [])
        self.record.add({"indexed": None if found is None else found["params"]["value"].get("message")})

    def close(self):
        self.ask("shutdown", None)
        self.send({"jsonrpc": "2.0", "method": "exit"})
        try:
            status = self.child.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.child.kill()
            status = "killed after 30 s"
        self.record.add({"exit": status})


CAPABILITIES = {
    "general": {"positionEncodings": ["utf-16"]},
    "window": {"workDoneProgress": True, "showDocument": {"support": True}},
    "workspace": {
        "configuration": True, "applyEdit": True, "workspaceFolders": True,
        "workspaceEdit": {"documentChanges": True, "resourceOperations": ["create", "rename", "delete"]},
        "didChangeWatchedFiles": {"dynamicRegistration": True},
    },
    "textDocument": {
        "completion": {"completionItem": {"snippetSupport": True},
                       "completionList": {"itemDefaults": ["editRange", "insertTextFormat"]}},
        "codeAction": {"resolveSupport": {"properties": ["edit"]},
                       "codeActionLiteralSupport": {"codeActionKind": {"valueSet": ["quickfix", "refactor", "source"]}}},
        "rangeFormatting": {"rangesSupport": True},
        "semanticTokens": {"requests": {"full": {"delta": True}, "range": True}},
        "diagnostic": {"relatedDocumentSupport": False},
        "synchronization": {"willSaveWaitUntil": True, "didSave": True},
    },
}

# Each capability of the initialize answer, and the request methods it offers.
OFFERED = [
    (("selectionRangeProvider",), ["textDocument/selectionRange"]),
    (("hoverProvider",), ["textDocument/hover"]),
    (("completionProvider",), ["textDocument/completion"]),
    (("completionProvider", "resolveProvider"), ["completionItem/resolve"]),
    (("signatureHelpProvider",), ["textDocument/signatureHelp"]),
    (("definitionProvider",), ["textDocument/definition"]),
    (("declarationProvider",), ["textDocument/declaration"]),
    (("implementationProvider",), ["textDocument/implementation"]),
    (("typeDefinitionProvider",), ["textDocument/typeDefinition"]),
    (("referencesProvider",), ["textDocument/references"]),
    (("documentHighlightProvider",), ["textDocument/documentHighlight"]),
    (("documentSymbolProvider",), ["textDocument/documentSymbol"]),
    (("workspaceSymbolProvider",), ["workspace/symbol"]),
    (("workspaceSymbolProvider", "resolveProvider"), ["workspaceSymbol/resolve"]),
    (("codeActionProvider",), ["textDocument/codeAction"]),
    (("codeActionProvider", "resolveProvider"), ["codeAction/resolve"]),
    (("codeLensProvider",), ["textDocument/codeLens"]),
    (("codeLensProvider", "resolveProvider"), ["codeLens/resolve"]),
    (("documentFormattingProvider",), ["textDocument/formatting"]),
    (("documentRangeFormattingProvider",), ["textDocument/rangeFormatting"]),
    (("documentRangeFormattingProvider", "rangesSupport"), ["textDocument/rangesFormatting"]),
    (("documentOnTypeFormattingProvider",), ["textDocument/onTypeFormatting"]),
    (("renameProvider",), ["textDocument/rename"]),
    (("renameProvider", "prepareProvider"), ["textDocument/prepareRename"]),
    (("documentLinkProvider",), ["textDocument/documentLink"]),
    (("documentLinkProvider", "resolveProvider"), ["documentLink/resolve"]),
    (("colorProvider",), ["textDocument/documentColor", "textDocument/colorPresentation"]),
    (("foldingRangeProvider",), ["textDocument/foldingRange"]),
    (("executeCommandProvider",), ["workspace/executeCommand"]),
    (("callHierarchyProvider",), ["textDocument/prepareCallHierarchy", "callHierarchy/incomingCalls",
                                  "callHierarchy/outgoingCalls"]),
    (("typeHierarchyProvider",), ["textDocument/prepareTypeHierarchy", "typeHierarchy/supertypes",
                                  "typeHierarchy/subtypes"]),
    (("semanticTokensProvider",), ["textDocument/semanticTokens/full"]),
    (("semanticTokensProvider", "full", "delta"), ["textDocument/semanticTokens/full/delta"]),
    (("semanticTokensProvider", "range"), ["textDocument/semanticTokens/range"]),
    (("linkedEditingRangeProvider",), ["textDocument/linkedEditingRange"]),
    (("monikerProvider",), ["textDocument/moniker"]),
    (("inlayHintProvider",), ["textDocument/inlayHint"]),
    (("inlayHintProvider", "resolveProvider"), ["inlayHint/resolve"]),
    (("inlineValueProvider",), ["textDocument/inlineValue"]),
    (("diagnosticProvider",), ["textDocument/diagnostic"]),
    (("diagnosticProvider", "workspaceDiagnostics"), ["workspace/diagnostic"]),
    (("inlineCompletionProvider",), ["textDocument/inlineCompletion"]),
    (("textDocumentSync", "willSaveWaitUntil"), ["textDocument/willSaveWaitUntil"]),
    (("workspace", "fileOperations", "willRename"), ["workspace/willRenameFiles"]),
    (("workspace", "fileOperations", "willCreate"), ["workspace/willCreateFiles"]),
    (("workspace", "fileOperations", "willDelete"), ["workspace/willDeleteFiles"]),
]
NOTIFICATIONS = {"initialized", "exit", "$/cancelRequest", "$/setTrace", "$/progress"}


def offered_methods(capabilities):
    def holds(path):
        value = capabilities
        for key in path:
            if not isinstance(value, dict) or key not in value:
                return False
            value = value[key]
        return value not in (False, None)

    return {method for path, methods in OFFERED if holds(path) for method in methods}


def routed_methods():
    """The request methods the route table names, read from its source so that a new row is noticed."""
    if not ROUTER.exists():
        return set()
    methods = set(re.findall(r'"((?:textDocument|workspace|callHierarchy|typeHierarchy|codeAction|codeLens|'
                             r'completionItem|inlayHint|documentLink|workspaceSymbol|tarvex|window)/[A-Za-z/]+)"',
                             ROUTER.read_text()))
    return {m for m in methods if not m.startswith(("textDocument/did", "workspace/did"))} - NOTIFICATIONS


class LanguageScript:
    """The questions put to the language server about one design."""

    def __init__(self, client, design, copy):
        self.client, self.design, self.copy = client, design, copy
        self.asked = set()
        self.commands_run = set()
        self.version = {}
        self.typed = False

    def ask(self, method, params):
        self.asked.add(method)
        return self.client.ask(method, params)

    def doc(self, path):
        return {"uri": uri_of(path)}

    def run(self):
        client, design = self.client, self.design
        folder = uri_of(self.copy)
        answer = self.ask("initialize", {
            "processId": None, "rootUri": folder, "capabilities": CAPABILITIES,
            "workspaceFolders": [{"uri": folder, "name": "design"}],
            "initializationOptions": {"storagePath": str(self.copy.parent / "storage")}})
        capabilities = (answer or {}).get("capabilities", {})
        client.notify("initialized", {})
        client.wait_for_index()
        self.workspace_questions()
        for path in design.files:
            self.file_questions(path, capabilities)
        self.malformed_questions()
        if not self.typed:
            # A design without classes offers no type to start from; the methods still get asked, about a module.
            item = self.made_up_item()
            self.ask("typeHierarchy/supertypes", {"item": item})
            self.ask("typeHierarchy/subtypes", {"item": item})
        offered = offered_methods(capabilities) | routed_methods()
        missing = sorted(offered - self.asked)
        commands = set(capabilities.get("executeCommandProvider", {}).get("commands", []))
        missing += sorted(f"command {c}" for c in commands - self.commands_run)
        client.close()
        return missing

    def workspace_questions(self):
        design = self.design
        for query in ["", design.pick(design.modules) or "a", (design.pick(design.modules) or "ab")[:3], "zz_none_zz"]:
            self.ask("workspace/symbol", {"query": query})
        self.ask("tarvex/moduleHierarchy", {})
        self.ask("workspace/diagnostic", {"previousResultIds": []})

    def open(self, path):
        self.version[path] = 1
        self.client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri_of(path), "languageId": "systemverilog", "version": 1, "text": self.design.texts[path]}})

    def change(self, path, changes):
        self.version[path] += 1
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri_of(path), "version": self.version[path]}, "contentChanges": changes})

    def file_questions(self, path, capabilities):
        text = self.design.texts[path]
        self.open(path)
        self.document_questions(path, text)
        carets = self.design.carets(path)
        for offset, name in carets:
            self.caret_questions(path, text, offset, name)
        self.command_questions(path, text, carets)
        self.edited_questions(path, text, carets)
        self.client.notify("textDocument/didClose", {"textDocument": self.doc(path)})

    def document_questions(self, path, text):
        doc, lines = self.doc(path), Lines(text)
        whole = lines.range(0, len(text))
        options = {"tabSize": 2, "insertSpaces": True}
        self.ask("textDocument/documentSymbol", {"textDocument": doc})
        self.ask("textDocument/foldingRange", {"textDocument": doc})
        self.ask("textDocument/selectionRange", {"textDocument": doc, "positions": [lines.position(len(text) // 2)]})
        tokens = self.ask("textDocument/semanticTokens/full", {"textDocument": doc}) or {}
        self.ask("textDocument/semanticTokens/full/delta",
                 {"textDocument": doc, "previousResultId": tokens.get("resultId", "0")})
        self.ask("textDocument/semanticTokens/range", {"textDocument": doc, "range": lines.line_range(0, 40)})
        self.ask("textDocument/documentLink", {"textDocument": doc})
        self.ask("textDocument/codeLens", {"textDocument": doc})
        self.ask("textDocument/inlayHint", {"textDocument": doc, "range": whole})
        self.ask("tarvex/scopePairs", {"textDocument": doc})
        self.ask("textDocument/formatting", {"textDocument": doc, "options": options})
        middle = lines.count() // 2
        self.ask("textDocument/rangeFormatting",
                 {"textDocument": doc, "range": lines.line_range(middle, middle + 10), "options": options})
        self.ask("textDocument/rangesFormatting", {"textDocument": doc, "options": options,
                                                   "ranges": [lines.line_range(0, 5), lines.line_range(middle, middle + 3)]})
        self.ask("textDocument/willSaveWaitUntil", {"textDocument": doc, "reason": 1})
        report = self.ask("textDocument/diagnostic", {"textDocument": doc}) or {}
        diagnostics = report.get("items", []) if isinstance(report, dict) else []
        actions = self.ask("textDocument/codeAction",
                           {"textDocument": doc, "range": whole, "context": {"diagnostics": diagnostics[:20]}}) or []
        for action in actions[:4]:
            if isinstance(action, dict) and ("data" in action or "edit" not in action):
                self.ask("codeAction/resolve", action)
        self.ask("codeAction/resolve", {"title": "no such action", "data": {"nothing": True}})

    def caret_questions(self, path, text, offset, name):
        doc, lines = self.doc(path), Lines(text)
        at = {"textDocument": doc, "position": lines.position(offset + (len(name) // 2 if name else 0))}
        for method in ["textDocument/hover", "textDocument/definition", "textDocument/typeDefinition",
                       "textDocument/documentHighlight", "textDocument/linkedEditingRange",
                       "textDocument/prepareRename", "textDocument/completion", "textDocument/signatureHelp"]:
            self.ask(method, at)
        self.ask("textDocument/references", {**at, "context": {"includeDeclaration": True}})
        self.ask("textDocument/references", {**at, "context": {"includeDeclaration": False}})
        self.ask("textDocument/rename", {**at, "newName": f"{name or 'x'}_renamed"})
        self.ask("textDocument/inlineCompletion", {**at, "context": {"triggerKind": 1}})
        self.ask("textDocument/onTypeFormatting",
                 {**at, "ch": ";", "options": {"tabSize": 2, "insertSpaces": True}})
        span = lines.range(offset, offset + len(name or ""))
        self.ask("textDocument/codeAction", {"textDocument": doc, "range": span, "context": {"diagnostics": []}})
        for item in (self.ask("textDocument/prepareCallHierarchy", at) or [])[:1]:
            self.ask("callHierarchy/incomingCalls", {"item": item})
            self.ask("callHierarchy/outgoingCalls", {"item": item})
        for item in (self.ask("textDocument/prepareTypeHierarchy", at) or [])[:1]:
            self.typed = True
            self.ask("typeHierarchy/supertypes", {"item": item})
            self.ask("typeHierarchy/subtypes", {"item": item})

    def command(self, name, arguments):
        self.commands_run.add(name)
        return self.ask("workspace/executeCommand", {"command": name, "arguments": arguments})

    def command_questions(self, path, text, carets):
        uri, lines, design = uri_of(path), Lines(text), self.design
        named = [(o, n) for o, n in carets if n] or [(0, None)]
        first_module = MODULE.search(text)
        module_at = lines.position(first_module.start(1)) if first_module else lines.position(0)
        module_name = first_module.group(1) if first_module else design.pick(design.modules) or "none"
        wildcard = text.find(".*")
        wildcard_at = lines.position(wildcard) if wildcard >= 0 else lines.position(named[0][0])
        middle = lines.count() // 2
        other = design.pick(design.modules) or module_name
        sites = design.sites(path)
        for offset, name in named[:2]:
            at = lines.position(offset)
            self.command("tarvex.addPort", [uri, at, "input logic transcript_in"])
            self.command("tarvex.removePort", [uri, at])
            self.command("tarvex.propagatePorts", [uri, at])
            self.command("tarvex.inlineModule", [uri, at])
            self.command("tarvex.organizeImports", [uri, at])
            self.command("tarvex.instantiate", [uri, at, other])
            self.command("tarvex.showInstantiations", [name])
        for offset in sites["instances"]:
            for command in ["tarvex.propagatePorts", "tarvex.expandWildcard", "tarvex.inlineModule"]:
                self.command(command, [uri, lines.position(offset)])
        for offset in sites["ports"]:
            self.command("tarvex.removePort", [uri, lines.position(offset)])
            self.command("tarvex.addPort", [uri, lines.position(offset), "input logic transcript_after"])
        for offset in sites["imports"]:
            self.command("tarvex.organizeImports", [uri, lines.position(offset)])
        for start, end in sites["assigns"]:
            self.command("tarvex.extractModule", [uri, lines.range(start, end), "transcript_part"])
        for offset in sites["ends"]:
            self.command("tarvex.instantiate", [uri, lines.position(offset), other])
        self.command("tarvex.addPort", [uri, module_name, "output wire transcript_out"])
        self.command("tarvex.convertToAnsi", [uri, module_at])
        self.command("tarvex.expandWildcard", [uri, wildcard_at])
        self.command("tarvex.extractModule", [uri, lines.line_range(middle, middle + 3), "transcript_part"])
        self.command("tarvex.instantiate", [uri, {"line": lines.count() - 1, "character": 0}, other])
        self.command("tarvex.showInstantiations", [module_name])
        for malformed in ([], [42], [uri], ["not a uri", {"line": 0, "character": 0}], [uri, {"line": -1}]):
            for command in ["tarvex.addPort", "tarvex.removePort", "tarvex.extractModule", "tarvex.instantiate"]:
                self.command(command, malformed)
        self.ask("workspace/executeCommand", {"command": "tarvex.noSuchCommand", "arguments": []})

    def edited_questions(self, path, text, carets):
        """Type a declaration into the document, then a broken line, and ask again; then put the text back."""
        doc, lines = self.doc(path), Lines(text)
        first_module = MODULE.search(text)
        line = lines.position(first_module.end()).get("line") + 1 if first_module else 0
        line = min(line, lines.count() - 1)
        inserted = "  wire transcript_probe;\n  assign transcript_probe = 1'b0;\n"
        self.change(path, [{"range": lines.line_range(line, line), "text": inserted}])
        edited = text[:lines.starts[line]] + inserted + text[lines.starts[line]:]
        changed = Lines(edited)
        probe = edited.find("transcript_probe") + 3
        at = {"textDocument": doc, "position": changed.position(probe)}
        self.ask("textDocument/hover", at)
        self.ask("textDocument/references", {**at, "context": {"includeDeclaration": True}})
        self.ask("textDocument/completion", {"textDocument": doc, "position": changed.position(probe - 2)})
        self.ask("textDocument/documentSymbol", {"textDocument": doc})
        self.ask("textDocument/diagnostic", {"textDocument": doc})
        tokens = self.ask("textDocument/semanticTokens/full", {"textDocument": doc}) or {}
        broken = "  assign = (;\n"
        self.change(path, [{"range": changed.line_range(line, line), "text": broken}])
        self.ask("textDocument/semanticTokens/full/delta",
                 {"textDocument": doc, "previousResultId": tokens.get("resultId", "0")})
        self.ask("textDocument/diagnostic", {"textDocument": doc})
        self.ask("textDocument/foldingRange", {"textDocument": doc})
        self.ask("textDocument/formatting", {"textDocument": doc, "options": {"tabSize": 2, "insertSpaces": True}})
        self.change(path, [{"text": text}])
        self.client.notify("textDocument/didSave", {"textDocument": doc})
        for offset, name in carets[:2]:
            self.ask("textDocument/definition", {"textDocument": doc, "position": lines.position(offset)})
        target = path.with_name("renamed_" + path.name)
        self.ask("workspace/willRenameFiles", {"files": [{"oldUri": uri_of(path), "newUri": uri_of(target)}]})

    def made_up_item(self):
        path = self.design.files[0] if self.design.files else self.copy / "none.sv"
        spot = {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}
        return {"name": self.design.pick(self.design.modules) or "none", "kind": 5, "uri": uri_of(path),
                "range": spot, "selectionRange": spot}

    def malformed_questions(self):
        path = self.design.files[0] if self.design.files else self.copy / "none.sv"
        unopened = {"textDocument": self.doc(path), "position": {"line": 0, "character": 0}}
        self.ask("textDocument/hover", unopened)
        self.ask("textDocument/hover", {"textDocument": self.doc(path)})
        self.ask("textDocument/definition", {"textDocument": {"uri": "file:///no/such/file.sv"},
                                             "position": {"line": 0, "character": 0}})
        self.ask("textDocument/hover", {"textDocument": self.doc(path), "position": {"line": 99999, "character": 5}})
        self.ask("textDocument/noSuchMethod", {})
        self.ask("workspace/symbol", {"query": 5})


# ---------------------------------------------------------------------------------------------------------------------
# The agent


class AgentClient:
    """tarvex-mcp over its newline-delimited JSON-RPC."""

    def __init__(self, program, root, env, record):
        self.child = subprocess.Popen([program, "--root", str(root)], cwd=root, env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.record = record
        self.next_id = 0
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.child.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def write(self, message):
        self.child.stdin.write(json.dumps(message).encode() + b"\n")
        self.child.stdin.flush()

    def ask(self, method, params):
        self.next_id += 1
        self.write({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        entry = {"method": method, "params": params}
        try:
            line = self.lines.get(timeout=TIMEOUT)
        except queue.Empty:
            line = None
        if line is None:
            entry["lost"] = "no answer"
            self.record.add(entry)
            return None
        reply = json.loads(line)
        for key in ("result", "error"):
            if key in reply:
                entry[key] = reply[key]
        if reply.get("id") != self.next_id:
            entry["id"] = reply.get("id")
        self.record.add(entry)
        return reply.get("result")

    def tool(self, name, arguments):
        result = self.ask("tools/call", {"name": name, "arguments": arguments}) or {}
        return "".join(c.get("text", "") for c in result.get("content", []) if isinstance(c, dict))

    def close(self):
        self.child.stdin.close()
        try:
            status = self.child.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.child.kill()
            status = "killed after 60 s"
        self.record.add({"exit": status})


# A value of the wrong type for each kind of argument a tool's schema names.
WRONG = {"string": 5, "boolean": "yes", "integer": "three"}


class AgentScript:
    """The calls made of the agent about one design: every listed tool and resource, valid and invalid."""

    def __init__(self, client, design):
        self.client, self.design = client, design
        self.called = set()

    def tool(self, name, arguments):
        self.called.add(name)
        return self.client.tool(name, arguments)

    def run(self):
        client = self.client
        client.ask("initialize", {"protocolVersion": "2025-11-25", "capabilities": {},
                                  "clientInfo": {"name": "transcript", "version": "1"}})
        client.write({"jsonrpc": "2.0", "method": "notifications/initialized"})
        client.ask("ping", {})
        tools = (client.ask("tools/list", {}) or {}).get("tools", [])
        resources = (client.ask("resources/list", {}) or {}).get("resources", [])
        templates = (client.ask("resources/templates/list", {}) or {}).get("resourceTemplates", [])
        client.ask("prompts/list", {})
        client.ask("prompts/get", {"name": "none"})
        client.ask("no/such/method", {})
        for tool in tools:
            self.malformed_calls(tool)
        client.ask("tools/call", {"name": "no_such_tool", "arguments": {}})
        client.ask("tools/call", {"name": "find"})
        self.reading_calls()
        for resource in resources:
            client.ask("resources/read", {"uri": resource["uri"]})
        self.template_reads(templates)
        self.writing_calls()
        missing = sorted(t["name"] for t in tools if t["name"] not in self.called)
        client.close()
        return missing

    def malformed_calls(self, tool):
        name, schema = tool["name"], tool.get("inputSchema", {})
        properties, required = schema.get("properties", {}), schema.get("required", [])
        self.called.add(name)
        self.client.ask("tools/call", {"name": name, "arguments": []})
        self.client.ask("tools/call", {"name": name, "arguments": {"no_such_argument": 1}})
        if required:
            self.client.ask("tools/call", {"name": name, "arguments": {}})
        # The required arguments are given, so that the one wrong argument is what the answer is about.
        given = {r: "x" for r in required if properties.get(r, {}).get("type") == "string" and "enum" not in properties[r]}
        for argument, kind in sorted(properties.items()):
            others = {k: v for k, v in given.items() if k != argument}
            wrong = WRONG.get(kind.get("type"), None)
            self.client.ask("tools/call", {"name": name, "arguments": {**others, argument: wrong}})
            if kind.get("type") == "integer":
                for number in (0, 10_000):
                    self.client.ask("tools/call", {"name": name, "arguments": {**others, argument: number}})
            if "enum" in kind:
                self.client.ask("tools/call", {"name": name, "arguments": {**others, argument: "not one of them"}})

    def reading_calls(self):
        design = self.design
        modules = design.rng.sample(design.modules, min(4, len(design.modules)))
        declared = design.rng.sample(design.declared, min(8, len(design.declared)))
        self.tool("hierarchy", {})
        for unit in design.rng.sample(design.units, min(4, len(design.units))):
            self.tool("outline", {"unit": unit})
            self.tool("find", {"name": unit})
            self.tool("read", {"item": unit})
        for module in modules:
            self.tool("hierarchy", {"root": module})
            self.tool("hierarchy", {"root": module, "depth": 3})
            self.tool("hierarchy", {"root": module, "up": True})
            self.tool("hierarchy", {"root": module, "peek": True})
            self.tool("outline", {"unit": module})
            self.tool("read", {"item": module})
            self.tool("read", {"item": f"module:{module}"})
            self.tool("find", {"name": module, "refs": True})
        for path in design.files:
            file = design.relative(path)
            self.tool("outline", {"file": file})
            self.tool("check", {"file": file})
            line = design.texts[path].count("\n", 0, max(0, design.texts[path].find("always"))) + 1
            self.tool("read", {"item": f"always@{line}", "file": file})
        for path, line, name in declared:
            file = design.relative(path)
            self.tool("find", {"name": name})
            self.tool("find", {"name": name, "refs": True})
            self.tool("read", {"item": f"{name}@{line}", "file": file})
            self.tool("read", {"item": name})
        self.tool("outline", {"file": "no/such/file.sv"})
        self.tool("outline", {"file": design.relative(design.files[0]), "unit": "both"} if design.files else {})
        self.tool("find", {"name": "no_such_name_anywhere"})
        self.tool("find", {"name": ""})
        self.tool("read", {"item": "/etc/passwd"})
        self.tool("check", {"file": "../outside"})
        self.tool("check", {"file": "**/*.sv"})
        self.tool("check", {})

    def template_reads(self, templates):
        design = self.design
        for template in templates:
            pattern = template["uriTemplate"]
            values = []
            if "{name}" in pattern:
                values = [quote(m, safe="") for m in design.modules[:2]] + ["no_such_unit", "%zz"]
                values = [pattern.replace("{name}", v) for v in values]
            elif "{path}" in pattern:
                values = [quote(design.relative(p), safe="") for p in design.files[:2]] + ["no%2Fsuch.sv", "%"]
                values = [pattern.replace("{path}", v) for v in values]
            for uri in values:
                self.client.ask("resources/read", {"uri": uri})
        self.client.ask("resources/read", {"uri": "tarvex://nothing"})
        self.client.ask("resources/read", {})

    def writing_calls(self):
        """Renames there and back, a port added and removed, an item inserted and deleted; then a format."""
        design = self.design
        for path, line, name in design.rng.sample(design.declared, min(4, len(design.declared))):
            file = design.relative(path)
            self.tool("rename", {"name": f"{name}@{line}", "new_name": f"{name}_tr", "file": file})
            self.tool("rename", {"name": f"{name}_tr@{line}", "new_name": name, "file": file})
        self.tool("rename", {"name": "no_such_name", "new_name": "other"})
        self.tool("rename", {"name": design.modules[0] if design.modules else "m", "new_name": "not a name"})
        for module in design.rng.sample(design.modules, min(3, len(design.modules))):
            self.tool("port", {"module": module, "add": "input logic transcript_in"})
            self.tool("port", {"module": module, "remove": "transcript_in"})
            self.tool("port", {"module": module, "add": "input logic transcript_b", "after": "clk_i"})
            self.tool("port", {"module": module, "remove": "transcript_b"})
        self.tool("port", {"module": "no_such_module", "add": "input a"})
        self.tool("port", {"module": design.modules[0] if design.modules else "m"})
        for path, line, name in design.rng.sample(design.declared, min(3, len(design.declared))):
            file = design.relative(path)
            self.tool("edit_item", {"file": file, "op": "insert_after", "item": f"{name}@{line}",
                                    "text": "wire transcript_item;"})
            self.tool("edit_item", {"file": file, "op": "delete", "item": "transcript_item"})
            self.tool("edit_item", {"file": file, "op": "replace", "item": f"{name}@{line}", "text": "wire;"})
        for path in design.files[:3]:
            self.tool("format", {"files": design.relative(path)})
        self.tool("format", {"files": "**/*.v", "fix": True})
        self.tool("format", {"files": "no/such/*.sv"})


# ---------------------------------------------------------------------------------------------------------------------
# Recording and comparing


def record_design(bin_dir, design_root, out, seed, files, positions):
    name = design_root.name
    failures = []
    for server in ("lsp", "mcp"):
        scratch = Path(tempfile.mkdtemp(prefix="transcript-"))
        try:
            copy = Path(shutil.copytree(design_root, scratch / "copy", symlinks=True))
            env = {**os.environ, "HOME": str(scratch / "home"), "XDG_CACHE_HOME": str(scratch / "cache")}
            env.pop("LOCALAPPDATA", None)
            design = Design(copy, name, seed, files, positions)
            record = Record(scratch)
            started = time.perf_counter()
            if server == "lsp":
                client = LanguageClient(str(bin_dir / "tarvex-server"), copy, env, record)
                missing = LanguageScript(client, design, copy).run()
            else:
                client = AgentClient(str(bin_dir / "tarvex-mcp"), copy, env, record)
                missing = AgentScript(client, design).run()
                record.add({"changed": changed_files(design_root, copy)})
            record.write(out / f"{name}.{server}.jsonl")
            lost = sum(1 for e in record.entries if "lost" in e)
            print(f"{name:20} {server}: {len(record.entries):6} entries, {lost} unanswered, "
                  f"{time.perf_counter() - started:6.1f} s")
            if missing:
                failures.append(f"{name} {server}: not driven: {', '.join(missing)}")
            if lost:
                failures.append(f"{name} {server}: {lost} questions unanswered")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    return failures


# Fields meant to differ between two builds or two runs, by the key that holds them.
IGNORED = {("serverInfo", "version")}


def without_ignored(value, parent=None):
    if isinstance(value, dict):
        return {k: ("<ignored>" if (parent, k) in IGNORED else without_ignored(v, k)) for k, v in value.items()}
    if isinstance(value, list):
        return [without_ignored(v, parent) for v in value]
    return value


def first_difference(old, new, where=""):
    if type(old) is not type(new):
        return where or "/", old, new
    if isinstance(old, dict):
        for key in sorted(old.keys() | new.keys()):
            if key not in old or key not in new or old[key] != new[key]:
                if key not in old or key not in new:
                    return f"{where}/{key}", old.get(key, "<absent>"), new.get(key, "<absent>")
                return first_difference(old[key], new[key], f"{where}/{key}")
    if isinstance(old, list):
        if len(old) != len(new):
            return f"{where} (length)", len(old), len(new)
        for i, (a, b) in enumerate(zip(old, new)):
            if a != b:
                return first_difference(a, b, f"{where}/{i}")
    return where or "/", old, new


def short(value, limit=160):
    text = json.dumps(value, sort_keys=True, ensure_ascii=False)
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} characters)"


def compare_records(old_path, new_path):
    old = [json.loads(line) for line in open(old_path, encoding="utf-8")]
    new = [json.loads(line) for line in open(new_path, encoding="utf-8")]
    differences = []
    if len(old) != len(new):
        differences.append(f"{len(old)} entries against {len(new)}")
    for a, b in zip(old, new):
        a, b = without_ignored(a), without_ignored(b)
        if a != b:
            where, x, y = first_difference(a, b)
            asked = a.get("method") or a.get("notify") or next(iter(a.keys() - {"n"}), "")
            differences.append(f"entry {a.get('n')} {asked} {short(a.get('params'), 120)}\n"
                               f"    at {where}: {short(x)}\n    now {short(y)}")
    return min(len(old), len(new)), differences


def compare(old, new):
    old, new = Path(old), Path(new)
    pairs = [(old, new)] if old.is_file() else [(p, new / p.name) for p in sorted(old.glob("*.jsonl"))]
    total, failed = 0, False
    for a, b in pairs:
        if not b.exists():
            print(f"{b.name}: missing")
            failed = True
            continue
        count, differences = compare_records(a, b)
        total += count
        failed |= bool(differences)
        print(f"{a.name}: {count} entries compared, {len(differences)} differences")
        for difference in differences[:50]:
            print("  " + difference)
        if len(differences) > 50:
            print(f"  ... and {len(differences) - 50} more")
    if old.is_dir():
        for extra in sorted(set(p.name for p in new.glob("*.jsonl")) - set(p.name for p in old.glob("*.jsonl"))):
            print(f"{extra}: only in {new}")
            failed = True
    print(("FAIL: " if failed else "ok: ") + f"{total} entries compared")
    return not failed


def main(argv):
    if len(argv) >= 4 and argv[1] == "record":
        bin_dir, out = Path(argv[2]).resolve(), Path(argv[3])
        out.mkdir(parents=True, exist_ok=True)
        seed = int(os.environ.get("SEED", 1))
        files, positions = int(os.environ.get("FILES", 16)), int(os.environ.get("POSITIONS", 8))
        failures = []
        for design in argv[4:]:
            failures += record_design(bin_dir, Path(design).resolve(), out, seed, files, positions)
        print(*failures, sep="\n")
        print(("FAIL: " if failures else "ok: ") + f"{len(argv) - 4} designs recorded in {out}")
        return 1 if failures else 0
    if len(argv) == 4 and argv[1] == "compare":
        return 0 if compare(argv[2], argv[3]) else 1
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
