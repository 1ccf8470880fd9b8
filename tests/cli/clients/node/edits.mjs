// The protocol library of VS Code's client asks for every refactoring of the server and applies each workspace
// edit it receives, as the editor would; the command line must still read every file afterwards.
// Usage: node edits.mjs SERVER. Exits with 0 when every step saw what it waited for.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DidChangeWatchedFilesNotification,
  FileChangeType,
  RenameRequest,
  ExecuteCommandRequest,
  ApplyWorkspaceEditRequest,
} from 'vscode-languageserver-protocol/node.js';
import { harness, initialize, project, startServer } from './harness.mjs';

const serverPath = process.argv[2];
const tarvex = join(dirname(serverPath), 'tarvex');
const files = {
  'rtl/leaf.sv':
    'module leaf(input logic clk, input logic spare, output logic q);\n  always_ff @(posedge clk) q <= 1\'b1;\nendmodule\n',
  'rtl/top.sv':
    'module top(input logic clk, output logic q1, output logic q2);\n' +
    '  leaf u1(.clk(clk), .spare(1\'b0), .q(q1));\n' +
    '  leaf u2(.clk(clk), .spare(1\'b0), .q(q2));\n' +
    '  logic r1, r2;\n' +
    '  always_ff @(posedge clk) r1 <= q1;\n' +
    '  always_ff @(posedge clk) r2 <= r1;\n' +
    '\n' +
    'endmodule\n',
  'rtl/mux.sv': 'module mux(input logic s, a, b, output logic y);\n  assign y = s ? a : b;\nendmodule\n',
  'rtl/wrap.sv': 'module wrap(input logic s, a, b, output logic y);\n  mux u_m (\n    .y(y)\n  );\nendmodule\n',
  'rtl/pkg.sv': 'package zeta_pkg;\n  parameter int Z = 1;\nendpackage\npackage alpha_pkg;\n  parameter int A = 2;\nendpackage\n',
  'rtl/user.sv':
    'module user(output int o);\n  import zeta_pkg::*;\n  import alpha_pkg::*;\n  import zeta_pkg::*;\n  assign o = A + Z;\nendmodule\n',
};
const { root, uriOf } = project('edits', files);
const { fail, expect, finish } = harness('edits', root);

// Open documents: their version and text, kept in step with every applied edit.
const open = new Map();
function offsetOf(text, position) {
  let at = 0;
  for (let line = 0; line < position.line; ++line) at = text.indexOf('\n', at) + 1;
  return at + position.character; // the texts are ASCII
}
function applyEdits(text, edits) {
  const sorted = [...edits].sort((a, b) => offsetOf(text, b.range.start) - offsetOf(text, a.range.start));
  for (const edit of sorted) {
    text = text.slice(0, offsetOf(text, edit.range.start)) + edit.newText + text.slice(offsetOf(text, edit.range.end));
  }
  return text;
}
async function apply(edit) {
  expect(edit && (edit.changes || edit.documentChanges), `a workspace edit: ${JSON.stringify(edit)}`);
  const write = async (uri, edits) => {
    const path = fileURLToPath(uri);
    const created = !existsSync(path) || readFileSync(path, 'utf8') === '';
    const text = applyEdits(existsSync(path) ? readFileSync(path, 'utf8') : '', edits);
    writeFileSync(path, text);
    const document = open.get(uri);
    if (!document) {
      // The editor's file watcher reports what the edit wrote to a closed file.
      await connection.sendNotification(DidChangeWatchedFilesNotification.type, {
        changes: [{ uri, type: created ? FileChangeType.Created : FileChangeType.Changed }],
      });
    } else {
      document.version += 1;
      await connection.sendNotification(DidChangeTextDocumentNotification.type, {
        textDocument: { uri, version: document.version },
        contentChanges: [{ text }],
      });
    }
  };
  for (const [uri, edits] of Object.entries(edit.changes ?? {})) await write(uri, edits);
  for (const change of edit.documentChanges ?? []) {
    if (change.kind === 'create') {
      writeFileSync(fileURLToPath(change.uri), '');
    } else {
      await write(change.textDocument.uri, change.edits);
    }
  }
}
function parses() {
  for (const name of Object.keys(files).concat(['rtl/stage.sv'])) {
    if (!existsSync(join(root, name))) continue;
    const run = spawnSync(tarvex, ['--stdout', '--no-cache', join(root, name)], { cwd: root });
    if (run.status !== 0) return `${name}: ${run.stderr}`;
  }
  return null;
}

const { connection, exited } = startServer(serverPath, root);
let applying = Promise.resolve();
connection.onRequest(ApplyWorkspaceEditRequest.type, async (params) => {
  applying = apply(params.edit);
  await applying;
  return { applied: true };
});
await initialize(connection, root, {
    workspace: { applyEdit: true, workspaceEdit: { documentChanges: true, resourceOperations: ['create'] } },
  });
for (const name of ['rtl/top.sv', 'rtl/user.sv']) {
  open.set(uriOf(name), { version: 1 });
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uriOf(name), languageId: 'systemverilog', version: 1, text: files[name] },
  });
}

// Each step: what the editor sends, and what the project holds once the edit is applied.
async function command(name, args) {
  const result = await connection.sendRequest(ExecuteCommandRequest.type, { command: name, arguments: args });
  await applying;
  expect(result === null, `${name} sent its edit to be applied: ${JSON.stringify(result)}`);
  const problem = parses();
  expect(problem === null, `${name} left a project that parses: ${problem}`);
}
const read = (name) => readFileSync(join(root, name), 'utf8');

const renamed = await connection.sendRequest(RenameRequest.type, {
  textDocument: { uri: uriOf('rtl/top.sv') },
  position: { line: 1, character: 3 },
  newName: 'cell',
});
await apply(renamed);
expect(read('rtl/leaf.sv').startsWith('module cell('), 'the rename reached the closed declaring file');
expect(!read('rtl/top.sv').includes('leaf'), 'the rename changed both instantiations');
expect(parses() === null, 'the rename left a project that parses');

await command('tarvex.removePort', [uriOf('rtl/leaf.sv'), { line: 0, character: 43 }]);
expect(!read('rtl/top.sv').includes('spare') && !read('rtl/leaf.sv').includes('spare'), 'the port is gone everywhere');
// Three connections appended at one place land in the module's order, the first on a line of its own.
await command('tarvex.propagatePorts', [uriOf('rtl/wrap.sv'), { line: 1, character: 6 }]);
expect(
  read('rtl/wrap.sv') ===
    'module wrap(input logic s, a, b, output logic y);\n  mux u_m (\n    .y(y),\n    .s(s), .a(a), .b(b)\n  );\nendmodule\n',
  `the missing ports were connected in order: ${read('rtl/wrap.sv')}`,
);
await command('tarvex.organizeImports', [uriOf('rtl/user.sv'), { line: 1, character: 2 }]);
expect(read('rtl/user.sv').indexOf('alpha_pkg') < read('rtl/user.sv').indexOf('zeta_pkg'), 'the imports are sorted');
await command('tarvex.extractModule', [
  uriOf('rtl/top.sv'),
  { start: { line: 4, character: 0 }, end: { line: 5, character: 0 } },
  'stage',
]);
expect(read('rtl/stage.sv').includes('module stage'), 'the new module has a file of its own');
await command('tarvex.inlineModule', [uriOf('rtl/top.sv'), { line: 1, character: 3 }]);
expect((read('rtl/top.sv').match(/cell u/g) ?? []).length === 1, 'one instance of cell was inlined');
const blank = read('rtl/top.sv').split('\n').findIndex((line) => line === '');
await command('tarvex.instantiate', [uriOf('rtl/top.sv'), { line: blank, character: 0 }, 'cell']);
expect((read('rtl/top.sv').match(/\bcell\b/g) ?? []).length === 2, `an instantiation of cell was written: ${read('rtl/top.sv')}`);

await finish(connection, exited);
