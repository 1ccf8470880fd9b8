// The protocol library's client with file events registered, as VS Code runs: a rename applied across the project,
// the open package changed in its buffer and the closed files written and told of by the file watcher, and
// references asked at once. The answer must come from the files as the editor said they now are.
// Usage: node watched.mjs SERVER. Exits with 0 when every step saw what it waited for.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import {
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DidChangeWatchedFilesNotification,
  FileChangeType,
  ReferencesRequest,
  RenameRequest,
  RegistrationRequest,
  WorkDoneProgress,
  WorkDoneProgressCreateRequest,
} from 'vscode-languageserver-protocol/node.js';
import { harness, initialize, project, startServer } from './harness.mjs';

// One package and 400 modules, each naming it three times: 1,201 references in 401 files.
const Units = 400;
const files = { 'pkg/cfg_pkg.sv': 'package cfg_pkg;\n  typedef logic [7:0] byte_t;\nendpackage\n' };
for (let n = 0; n < Units; ++n) {
  files[`u/u${n}.sv`] = `module u${n} (input cfg_pkg::byte_t a, output cfg_pkg::byte_t y);\n` +
    '  import cfg_pkg::*;\n  assign y = a;\nendmodule\n';
}
const { root, uriOf } = project('watched', files);
const { fail, expect, finish } = harness('watched', root);
const { connection, exited } = startServer(process.argv[2], root);

// The server registers its watchers once its first scan is done.
let registered;
const watching = new Promise((resolve) => (registered = resolve));
connection.onRequest(RegistrationRequest.type, (params) => {
  for (const registration of params.registrations) {
    if (registration.method === DidChangeWatchedFilesNotification.method) registered();
  }
  return null;
});
// The index is whole once the progress of its scan has ended.
let indexed;
const wholeIndex = new Promise((resolve) => (indexed = resolve));
connection.onRequest(WorkDoneProgressCreateRequest.type, ({ token }) => {
  connection.onProgress(WorkDoneProgress.type, token, (value) => {
    if (value.kind === 'end') indexed();
  });
  return null;
});
connection.onNotification('textDocument/publishDiagnostics', () => {});

await initialize(connection, root, {
  window: { workDoneProgress: true },
  workspace: { didChangeWatchedFiles: { dynamicRegistration: true } },
});
const packageUri = uriOf('pkg/cfg_pkg.sv');
await connection.sendNotification(DidOpenTextDocumentNotification.type, {
  textDocument: { uri: packageUri, languageId: 'systemverilog', version: 1, text: files['pkg/cfg_pkg.sv'] },
});
await wholeIndex;
await watching;

const atName = { textDocument: { uri: packageUri }, position: { line: 0, character: 9 } };
const references = () =>
  connection.sendRequest(ReferencesRequest.type, { ...atName, context: { includeDeclaration: true } });
const counted = (locations) => `${locations.length} in ${new Set(locations.map((l) => l.uri)).size} files`;
const Whole = `${3 * Units + 1} in ${Units + 1} files`;
expect(counted(await references()) === Whole, 'every reference before the rename');

const edit = await connection.sendRequest(RenameRequest.type, { ...atName, newName: 'cfg2_pkg' });
expect(edit && edit.changes && Object.keys(edit.changes).length === Units + 1,
  `the rename edits every file: ${JSON.stringify(edit).slice(0, 200)}`);
const renamed = (text) => text.replaceAll('cfg_pkg', 'cfg2_pkg');
const written = [];
for (const [name, text] of Object.entries(files)) {
  const uri = uriOf(name);
  if (uri === packageUri) continue;
  writeFileSync(fileURLToPath(uri), renamed(text));
  written.push({ uri, type: FileChangeType.Changed });
}
await connection.sendNotification(DidChangeTextDocumentNotification.type, {
  textDocument: { uri: packageUri, version: 2 },
  contentChanges: [{ text: renamed(files['pkg/cfg_pkg.sv']) }],
});
await connection.sendNotification(DidChangeWatchedFilesNotification.type, { changes: written });
const after = counted(await references());
expect(after === Whole, `every reference right after the rename: ${after}`);

await finish(connection, exited);
