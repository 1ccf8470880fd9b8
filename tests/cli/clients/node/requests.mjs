// The protocol library of VS Code's client asks every request that the server advertises and that client.mjs and
// edits.mjs leave out, once each, over a small project on disk, and checks each answer against the library's types.
// Usage: node requests.mjs SERVER. Exits with 0 when every answer has its shape and says what the project holds.
import {
  DidOpenTextDocumentNotification,
  PublishDiagnosticsNotification,
  HoverRequest,
  DefinitionRequest,
  TypeDefinitionRequest,
  ReferencesRequest,
  DocumentHighlightRequest,
  DocumentSymbolRequest,
  WorkspaceSymbolRequest,
  CodeActionRequest,
  CodeActionResolveRequest,
  DocumentFormattingRequest,
  DocumentRangeFormattingRequest,
  PrepareRenameRequest,
  DocumentLinkRequest,
  FoldingRangeRequest,
  SelectionRangeRequest,
  LinkedEditingRangeRequest,
  DocumentDiagnosticRequest,
  WorkspaceDiagnosticRequest,
  WillSaveTextDocumentWaitUntilRequest,
  TextDocumentSaveReason,
  Hover,
  Location,
  LocationLink,
  Range,
  DocumentSymbol,
  CodeAction,
  Command,
  WorkspaceEdit,
  TextEdit,
  DocumentLink,
  FoldingRange,
  SelectionRange,
  Diagnostic,
  DocumentHighlightKind,
  SymbolKind,
} from 'vscode-languageserver-protocol/node.js';
import { harness, initialize, project, startServer } from './harness.mjs';

const files = {
  'defs.svh': '`define WIDTH 4\n',
  'counter.sv':
    '`include "defs.svh"\n' +
    'module counter (input logic clk, input logic spare, output logic [`WIDTH-1:0] n);\n' +
    '  always_ff @(posedge clk) n <= n + 1;\n' +
    'endmodule\n',
  'top.sv':
    'module top;\n' +
    '  logic clk;\n' +
    '  logic [3:0]   n;\n' +
    "  counter u (.clk(clk), .spare(1'b0), .n(n));\n" +
    'endmodule : top\n',
};
const { root, uriOf } = project('requests', files);
const { fail, expect, finish } = harness('requests', root);
const counter = uriOf('counter.sv');
const top = uriOf('top.sv');
const at = (uri, line, character) => ({ textDocument: { uri }, position: { line, character } });

const { connection, exited } = startServer(process.argv[2], root);
connection.onNotification(PublishDiagnosticsNotification.type, () => {});
await initialize(connection, root, { textDocument: { codeAction: { resolveSupport: { properties: ['edit'] } } } });
for (const name of ['counter.sv', 'top.sv']) {
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uriOf(name), languageId: 'systemverilog', version: 1, text: files[name] },
  });
}

const isLocations = (answer) =>
  Location.is(answer) || (Array.isArray(answer) && answer.every((one) => Location.is(one) || LocationLink.is(one)));
const targets = (answer) => [answer].flat().map((one) => one.uri ?? one.targetUri);
const isEdits = (answer) => Array.isArray(answer) && answer.every((edit) => TextEdit.is(edit));

// Navigation: from the instance in top.sv into counter.sv, and back.
const hover = await connection.sendRequest(HoverRequest.type, at(top, 3, 3));
expect(Hover.is(hover), `hover: ${JSON.stringify(hover)}`);
const definition = await connection.sendRequest(DefinitionRequest.type, at(top, 3, 3));
expect(isLocations(definition) && targets(definition).includes(counter), `definition: ${JSON.stringify(definition)}`);
const type = await connection.sendRequest(TypeDefinitionRequest.type, at(top, 3, 11));
expect(type === null || isLocations(type), `type definition: ${JSON.stringify(type)}`);
const references = await connection.sendRequest(ReferencesRequest.type, {
  ...at(counter, 1, 8), context: { includeDeclaration: true },
});
expect(isLocations(references) && targets(references).includes(top) && targets(references).includes(counter),
  `references: ${JSON.stringify(references)}`);
const highlights = await connection.sendRequest(DocumentHighlightRequest.type, at(top, 1, 9));
expect(Array.isArray(highlights) && highlights.length === 2 &&
  highlights.every((h) => Range.is(h.range) && [undefined, ...Object.values(DocumentHighlightKind)].includes(h.kind)),
  `highlights of clk: ${JSON.stringify(highlights)}`);
const linked = await connection.sendRequest(LinkedEditingRangeRequest.type, at(top, 0, 8));
expect(linked === null || (Array.isArray(linked.ranges) && linked.ranges.every(Range.is)),
  `linked editing: ${JSON.stringify(linked)}`);

// The document's structure.
const symbols = await connection.sendRequest(DocumentSymbolRequest.type, { textDocument: { uri: top } });
expect(Array.isArray(symbols) && symbols.length === 1 && symbols.every(DocumentSymbol.is) && symbols[0].name === 'top',
  `document symbols: ${JSON.stringify(symbols)}`);
const found = await connection.sendRequest(WorkspaceSymbolRequest.type, { query: 'count' });
expect(Array.isArray(found) && found.some((s) => s.name === 'counter') &&
  found.every((s) => typeof s.name === 'string' && Object.values(SymbolKind).includes(s.kind) &&
    (Location.is(s.location) || typeof s.location?.uri === 'string')),
  `workspace symbols: ${JSON.stringify(found)}`);
const links = await connection.sendRequest(DocumentLinkRequest.type, { textDocument: { uri: counter } });
expect(Array.isArray(links) && links.length === 1 && links.every(DocumentLink.is) &&
  links[0].target === uriOf('defs.svh') && links[0].range.start.character === 9 && links[0].range.end.character === 19,
  `document links: ${JSON.stringify(links)}`);
const folds = await connection.sendRequest(FoldingRangeRequest.type, { textDocument: { uri: top } });
expect(Array.isArray(folds) && folds.length > 0 && folds.every(FoldingRange.is), `folding: ${JSON.stringify(folds)}`);
const selections = await connection.sendRequest(SelectionRangeRequest.type, {
  textDocument: { uri: top }, positions: [{ line: 3, character: 18 }],
});
expect(Array.isArray(selections) && selections.length === 1 && selections.every(SelectionRange.is),
  `selection ranges: ${JSON.stringify(selections)}`);

// Formatting: the extra blanks of `[3:0]   n` go.
const formatting = { tabSize: 2, insertSpaces: true };
const whole = await connection.sendRequest(DocumentFormattingRequest.type, { textDocument: { uri: top }, options: formatting });
expect(isEdits(whole) && whole.length > 0, `formatting: ${JSON.stringify(whole)}`);
const ranged = await connection.sendRequest(DocumentRangeFormattingRequest.type, {
  textDocument: { uri: top }, options: formatting, range: { start: { line: 2, character: 0 }, end: { line: 3, character: 0 } },
});
expect(isEdits(ranged) && ranged.length > 0, `range formatting: ${JSON.stringify(ranged)}`);
const saving = await connection.sendRequest(WillSaveTextDocumentWaitUntilRequest.type, {
  textDocument: { uri: top }, reason: TextDocumentSaveReason.Manual,
});
expect(saving === null || isEdits(saving), `will save: ${JSON.stringify(saving)}`);

// Refactorings: the port actions at a port of the header come without their edit, and resolving one gives it.
const actions = await connection.sendRequest(CodeActionRequest.type, {
  textDocument: { uri: counter }, range: { start: { line: 1, character: 46 }, end: { line: 1, character: 46 } },
  context: { diagnostics: [] },
});
// The library's `CodeAction.is` wants an edit or a command, which an action still to resolve has neither of.
const toResolve = (a) => typeof a.title === 'string' && typeof a.kind === 'string' && a.data !== undefined &&
  a.edit === undefined && a.command === undefined;
expect(Array.isArray(actions) && actions.length > 0 && actions.every((a) => CodeAction.is(a) || Command.is(a) || toResolve(a)),
  `code actions: ${JSON.stringify(actions)}`);
const deferred = actions.find(toResolve);
expect(deferred !== undefined, `an action to resolve: ${JSON.stringify(actions)}`);
const resolved = await connection.sendRequest(CodeActionResolveRequest.type, deferred);
expect(CodeAction.is(resolved) && WorkspaceEdit.is(resolved.edit), `resolved action: ${JSON.stringify(resolved)}`);
const prepared = await connection.sendRequest(PrepareRenameRequest.type, at(counter, 1, 8));
expect(Range.is(prepared) || Range.is(prepared?.range), `prepare rename: ${JSON.stringify(prepared)}`);

// Pulled diagnostics.
const pulled = await connection.sendRequest(DocumentDiagnosticRequest.type, { textDocument: { uri: top } });
expect(pulled.kind === 'full' && Array.isArray(pulled.items) && pulled.items.every(Diagnostic.is),
  `document diagnostics: ${JSON.stringify(pulled)}`);
const all = await connection.sendRequest(WorkspaceDiagnosticRequest.type, { previousResultIds: [] });
expect(Array.isArray(all.items) && all.items.every((report) => typeof report.uri === 'string' &&
  (report.kind === 'unchanged' || (report.kind === 'full' && report.items.every(Diagnostic.is)))),
  `workspace diagnostics: ${JSON.stringify(all)}`);

await finish(connection, exited);
