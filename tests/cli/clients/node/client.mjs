// The protocol library of VS Code's client drives the server through its life cycle, document sync,
// diagnostics and the editor-assistance requests. Usage: node client.mjs SERVER. Exits with 0 when every step saw what it waited for.
import { spawn } from 'node:child_process';
import {
  createProtocolConnection,
  StreamMessageReader,
  StreamMessageWriter,
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DidCloseTextDocumentNotification,
  PublishDiagnosticsNotification,
  ShutdownRequest,
  ExitNotification,
  TextDocumentSyncKind,
  DiagnosticSeverity,
  CodeLensRequest,
  CallHierarchyPrepareRequest,
  CallHierarchyIncomingCallsRequest,
  CallHierarchyOutgoingCallsRequest,
  TypeHierarchyPrepareRequest,
  TypeHierarchySupertypesRequest,
  TypeHierarchySubtypesRequest,
  InlayHintRequest,
  SemanticTokensRequest,
  SemanticTokensDeltaRequest,
  SemanticTokensRangeRequest,
  CodeLens,
  InlayHint,
  Range,
  SemanticTokens,
  SymbolKind,
} from 'vscode-languageserver-protocol/node.js';

const server = spawn(process.argv[2], ['--stdio'], { stdio: ['pipe', 'pipe', 'inherit'] });
const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
const connection = createProtocolConnection(new StreamMessageReader(server.stdout), new StreamMessageWriter(server.stdin));

function fail(message) {
  console.error(`node client: ${message}`);
  process.exit(1);
}
// A hang is a failure, not a wait without end.
const limit = setTimeout(() => fail('no answer within the limit'), 60000);

// Each publication is kept until a step takes it.
const published = [];
let wake = () => {};
connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
  published.push(params);
  wake();
});
async function diagnostics(uri) {
  for (;;) {
    const at = published.findIndex((params) => params.uri === uri);
    if (at >= 0) return published.splice(at, 1)[0].diagnostics;
    await new Promise((resolve) => (wake = resolve));
  }
}
function expect(holds, what) {
  if (!holds) fail(what);
}

connection.listen();
const initialized = await connection.sendRequest(InitializeRequest.type, {
  processId: process.pid,
  rootUri: null,
  workspaceFolders: null,
  capabilities: {},
});
expect(initialized.capabilities.textDocumentSync.change === TextDocumentSyncKind.Incremental, 'incremental sync');
expect(initialized.serverInfo.name === 'tarvex-server', 'the server name');
await connection.sendNotification(InitializedNotification.type, {});

const uri = 'file:///nowhere/counter.sv';
const text = 'module counter;\n  logic [3:0] n;\n';
await connection.sendNotification(DidOpenTextDocumentNotification.type, {
  textDocument: { uri, languageId: 'systemverilog', version: 1, text },
});
const broken = await diagnostics(uri);
expect(broken.some((d) => d.severity === DiagnosticSeverity.Error && d.source === 'tarvex'), 'an error for the open module');

await connection.sendNotification(DidChangeTextDocumentNotification.type, {
  textDocument: { uri, version: 2 },
  contentChanges: [{ range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, text: 'endmodule\n' }],
});
const mended = await diagnostics(uri);
expect(!mended.some((d) => d.severity === DiagnosticSeverity.Error), `no error once mended: ${JSON.stringify(mended)}`);

// The editor-assistance requests, each answer checked against the protocol's types.
const topUri = 'file:///nowhere/top.sv';
const top =
  'module top;\n  counter #(4) u (n);\nendmodule\nclass base; endclass\nclass derived extends base;\nendclass\n';
await connection.sendNotification(DidOpenTextDocumentNotification.type, {
  textDocument: { uri: topUri, languageId: 'systemverilog', version: 1, text: top },
});
await diagnostics(topUri);
const whole = { start: { line: 0, character: 0 }, end: { line: 6, character: 0 } };
const isItem = (item) =>
  typeof item.name === 'string' && Object.values(SymbolKind).includes(item.kind) && typeof item.uri === 'string' &&
  Range.is(item.range) && Range.is(item.selectionRange);
const lenses = await connection.sendRequest(CodeLensRequest.type, { textDocument: { uri: topUri } });
expect(Array.isArray(lenses) && lenses.length === 1 && lenses.every(CodeLens.is), `code lenses: ${JSON.stringify(lenses)}`);
expect(lenses[0].command.title === 'no instantiations', 'a lens title');
const calls = await connection.sendRequest(CallHierarchyPrepareRequest.type, {
  textDocument: { uri: topUri },
  position: { line: 0, character: 8 },
});
expect(Array.isArray(calls) && calls.length === 1 && calls.every(isItem), `call items: ${JSON.stringify(calls)}`);
const incoming = await connection.sendRequest(CallHierarchyIncomingCallsRequest.type, { item: calls[0] });
expect(Array.isArray(incoming) && incoming.every((c) => isItem(c.from) && c.fromRanges.every(Range.is)), 'incoming');
const outgoing = await connection.sendRequest(CallHierarchyOutgoingCallsRequest.type, { item: calls[0] });
expect(Array.isArray(outgoing) && outgoing.every((c) => isItem(c.to) && c.fromRanges.every(Range.is)), 'outgoing');
const classes = await connection.sendRequest(TypeHierarchyPrepareRequest.type, {
  textDocument: { uri: topUri },
  position: { line: 4, character: 7 },
});
expect(Array.isArray(classes) && classes.length === 1 && classes.every(isItem), `type items: ${JSON.stringify(classes)}`);
const supers = await connection.sendRequest(TypeHierarchySupertypesRequest.type, { item: classes[0] });
expect(Array.isArray(supers) && supers.length === 1 && supers[0].name === 'base' && isItem(supers[0]), 'supertypes');
const subs = await connection.sendRequest(TypeHierarchySubtypesRequest.type, { item: supers[0] });
expect(Array.isArray(subs) && subs.every(isItem), 'subtypes');
const hints = await connection.sendRequest(InlayHintRequest.type, { textDocument: { uri: topUri }, range: whole });
expect(Array.isArray(hints) && hints.every(InlayHint.is), `inlay hints: ${JSON.stringify(hints)}`);
const full = await connection.sendRequest(SemanticTokensRequest.type, { textDocument: { uri: topUri } });
expect(SemanticTokens.is(full) && full.data.length % 5 === 0 && full.data.length > 0, 'full semantic tokens');
const delta = await connection.sendRequest(SemanticTokensDeltaRequest.type, {
  textDocument: { uri: topUri },
  previousResultId: full.resultId,
});
expect(Array.isArray(delta.edits) && delta.edits.length === 0 && delta.resultId !== full.resultId, 'an empty delta');
const range = await connection.sendRequest(SemanticTokensRangeRequest.type, { textDocument: { uri: topUri }, range: whole });
expect(SemanticTokens.is(range) && range.data.join() === full.data.join(), 'range tokens equal the full answer');
const snapshot = await connection.sendRequest('tarvex/moduleHierarchy', {});
expect(snapshot.schemaVersion === 2 && Array.isArray(snapshot.files) && Array.isArray(snapshot.modules), 'hierarchy');

await connection.sendNotification(DidCloseTextDocumentNotification.type, { textDocument: { uri } });
expect((await diagnostics(uri)).length === 0, 'cleared on close');

await connection.sendRequest(ShutdownRequest.type);
await connection.sendNotification(ExitNotification.type);
const code = await exited;
clearTimeout(limit);
expect(code === 0, `exit status ${code}`);
connection.dispose();
console.log('ok');
process.exit(0);
