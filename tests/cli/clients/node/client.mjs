// The protocol library of VS Code's client drives the server through its life cycle, document sync and
// diagnostics. Usage: node client.mjs SERVER. Exits with 0 when every step saw what it waited for.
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
