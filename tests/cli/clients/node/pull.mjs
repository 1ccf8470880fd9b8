// The protocol library's client pulls diagnostics and takes refresh requests, as VS Code does: a change of the
// settings that moves the findings asks it, once, to pull again, and one that moves none asks nothing; so does a
// change of one document that moves another's findings. The server publishes nothing to it.
// Usage: node pull.mjs SERVER. Exits with 0 when every step saw what it waited for.
import {
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DidChangeConfigurationNotification,
  DocumentDiagnosticRequest,
  DocumentDiagnosticReportKind,
  DiagnosticRefreshRequest,
  PublishDiagnosticsNotification,
} from 'vscode-languageserver-protocol/node.js';
import { harness, initialize, project, startServer } from './harness.mjs';

// `top` connects a port that `leaf` lacks until `leaf` is changed to have it.
const files = {
  'm.sv': 'module m;\n  logic spare;   \nendmodule\n',
  'leaf.sv': 'module leaf (input logic a);\nendmodule\n',
  'top.sv': 'module top;\n  logic b;\n  leaf u (.b(b));\nendmodule\n',
};
const { root, uriOf } = project('pull', files);

const { connection, exited } = startServer(process.argv[2], root);

const { fail, expect, finish } = harness('pull', root);

let refreshes = 0;
connection.onRequest(DiagnosticRefreshRequest.type, () => {
  refreshes += 1;
  return null;
});
connection.onNotification(PublishDiagnosticsNotification.type, (params) => fail(`published to a pull client: ${params.uri}`));

await initialize(connection, root, {
    textDocument: { diagnostic: { dynamicRegistration: false } },
    workspace: { diagnostics: { refreshSupport: true } },
  });

const open = (name) =>
  connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uriOf(name), languageId: 'systemverilog', version: 1, text: files[name] },
  });
const pullOf = (uri, previousResultId) =>
  connection.sendRequest(DocumentDiagnosticRequest.type, { textDocument: { uri }, previousResultId });
const uri = uriOf('m.sv');
await open('m.sv');
const pull = (previousResultId) => pullOf(uri, previousResultId);
const codes = (report) => report.items.map((d) => d.code).sort().join(' ');

const first = await pull();
expect(first.kind === DocumentDiagnosticReportKind.Full && codes(first).includes('no-trailing-whitespace'),
  `the trailing blanks found: ${JSON.stringify(first)}`);

// Each settings change, the refreshes it asked for before the answer to a pull made after it (the server asks as it
// takes the change, and the client reads its messages in order), and what that pull reports: a change that moves
// nothing answers `unchanged`.
const steps = [
  { lint: { ignore: ['no-trailing-whitespace'] }, refreshes: 1, trailing: false },
  { lint: { ignore: ['no-trailing-whitespace'] }, refreshes: 0, trailing: null },
  { lint: {}, refreshes: 1, trailing: true },
];
let previous = first.resultId;
for (const step of steps) {
  const before = refreshes;
  await connection.sendNotification(DidChangeConfigurationNotification.type, { settings: { tarvex: { lint: step.lint } } });
  const report = await pull(previous);
  const what = JSON.stringify(step.lint);
  expect(refreshes - before === step.refreshes, `${what}: ${refreshes - before} refreshes`);
  if (step.trailing === null) {
    expect(report.kind === DocumentDiagnosticReportKind.Unchanged, `${what}: ${JSON.stringify(report)}`);
  } else {
    expect(report.kind === DocumentDiagnosticReportKind.Full && codes(report).includes('no-trailing-whitespace') === step.trailing,
      `${what}: ${JSON.stringify(report)}`);
    previous = report.resultId;
  }
}

const leafUri = uriOf('leaf.sv');
const topUri = uriOf('top.sv');
await open('leaf.sv');
await open('top.sv');
const unknown = await pullOf(topUri);
expect(codes(unknown).includes('unknown-port'), `the port top connects and leaf lacks: ${JSON.stringify(unknown)}`);
const before = refreshes;
await connection.sendNotification(DidChangeTextDocumentNotification.type, {
  textDocument: { uri: leafUri, version: 2 },
  contentChanges: [{ range: { start: { line: 0, character: 25 }, end: { line: 0, character: 26 } }, text: 'b' }],
});
// The findings of others follow the answer to the changed document's pull, so the next answer comes after the ask.
await pullOf(leafUri);
const known = await pullOf(topUri, unknown.resultId);
expect(refreshes - before === 1, `leaf changed: ${refreshes - before} refreshes`);
expect(known.kind === DocumentDiagnosticReportKind.Full && !codes(known).includes('unknown-port'),
  `the port leaf now has: ${JSON.stringify(known)}`);

await finish(connection, exited);
