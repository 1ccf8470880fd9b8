// The protocol library of VS Code's client drives the server through its life cycle, document sync,
// diagnostics, the editor-assistance requests and the typing help (completion, signature help, on-type formatting,
// inline completion), checking each answer's shape against the library's types; requests.mjs asks the rest.
// Usage: node client.mjs SERVER. Exits with 0 when every step saw what it waited for.
import {
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DidCloseTextDocumentNotification,
  PublishDiagnosticsNotification,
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
  CompletionRequest,
  CompletionItemKind,
  InsertTextFormat,
  SignatureHelpRequest,
  MarkupContent,
  DocumentOnTypeFormattingRequest,
  TextEdit,
  InlineCompletionRequest,
  InlineCompletionTriggerKind,
} from 'vscode-languageserver-protocol/node.js';
import { harness, initialize, startServer } from './harness.mjs';

const { connection, exited } = startServer(process.argv[2]);

const { fail, expect, finish } = harness('client');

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

// The library's types have no shape tests of their own for these answers: each is written from its declaration.
const optional = (value, test) => value === undefined || test(value);
const isString = (value) => typeof value === 'string';
function isCompletionItem(item) {
  return isString(item.label) &&
    optional(item.kind, (kind) => Number.isInteger(kind) && kind >= CompletionItemKind.Text && kind <= CompletionItemKind.TypeParameter) &&
    optional(item.detail, isString) && optional(item.sortText, isString) && optional(item.filterText, isString) &&
    optional(item.documentation, (doc) => isString(doc) || MarkupContent.is(doc)) &&
    optional(item.insertTextFormat, (format) => format === InsertTextFormat.PlainText || format === InsertTextFormat.Snippet) &&
    optional(item.textEdit, (edit) => TextEdit.is(edit));
}
function isCompletionList(list) {
  return list !== null && typeof list.isIncomplete === 'boolean' && Array.isArray(list.items) && list.items.every(isCompletionItem);
}
function isSignatureInformation(signature) {
  const inLabel = (label) => isString(label) ||
    (Array.isArray(label) && label.length === 2 && label[0] <= label[1] && label[1] <= signature.label.length);
  return isString(signature.label) && Array.isArray(signature.parameters) &&
    signature.parameters.every((parameter) => inLabel(parameter.label)) &&
    optional(signature.activeParameter, Number.isInteger);
}
function isInlineCompletionItem(item) {
  const text = item.insertText;
  return (isString(text) || (text.kind === 'snippet' && isString(text.value))) && optional(item.range, (range) => Range.is(range));
}

const initialized = await initialize(connection, null, {});
expect(initialized.capabilities.textDocumentSync.change === TextDocumentSyncKind.Incremental, 'incremental sync');
expect(initialized.serverInfo.name === 'tarvex-server', 'the server name');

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

// Typing help in a second module of the same buffer: `counter` is instantiated, so completion after `(.` offers
// its ports and signature help shows them.
const lines = 'module counter(input logic clk, output logic [3:0] n);\nendmodule\n' +
  'module top;\n  logic clk;\n  counter u (.\n  initial begin\n\nendmodule\n';
await connection.sendNotification(DidChangeTextDocumentNotification.type, {
  textDocument: { uri, version: 3 },
  contentChanges: [{ text: lines }],
});
await diagnostics(uri);
const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
const completion = await connection.sendRequest(CompletionRequest.type, at(4, 14));
expect(isCompletionList(completion),
  `a completion list: ${JSON.stringify(completion)}`);
expect(['clk', 'n'].every((port) => completion.items.some((item) => item.label === port)),
  `the ports offered: ${JSON.stringify(completion.items.map((item) => item.label))}`);
const general = await connection.sendRequest(CompletionRequest.type, at(3, 9));
expect(isCompletionList(general) && general.items.some((item) => item.label === 'clk'), 'the local offered');

const help = await connection.sendRequest(SignatureHelpRequest.type, at(4, 13));
expect(help && help.signatures.length === 1 && isSignatureInformation(help.signatures[0]) &&
  help.signatures[0].label === 'counter (input logic clk, output logic [3:0] n)', `signature help: ${JSON.stringify(help)}`);

const typed = await connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
  ...at(6, 0), ch: '\n', options: { tabSize: 2, insertSpaces: true },
});
expect(Array.isArray(typed) && typed.length === 2 && typed.every((edit) => TextEdit.is(edit)) &&
  typed[1].newText === '  end\n', `an end after begin: ${JSON.stringify(typed)}`);

const ghost = await connection.sendRequest(InlineCompletionRequest.type, {
  ...at(5, 15), context: { triggerKind: InlineCompletionTriggerKind.Invoked },
});
expect(ghost === null || (Array.isArray(ghost.items) && ghost.items.length > 0 && ghost.items.every(isInlineCompletionItem)),
  `inline completion: ${JSON.stringify(ghost)}`);

await connection.sendNotification(DidCloseTextDocumentNotification.type, { textDocument: { uri } });
expect((await diagnostics(uri)).length === 0, 'cleared on close');

await finish(connection, exited);
