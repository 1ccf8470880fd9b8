// What every client script does around its steps: its project on disk, the server on pipes, and the end. A failure
// names the script and the step, removes the script's project if it has one, and ends the run; a hang is a failure,
// not a wait without end.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  createProtocolConnection,
  StreamMessageReader,
  StreamMessageWriter,
  InitializeRequest,
  InitializedNotification,
  ShutdownRequest,
  ExitNotification,
} from 'vscode-languageserver-protocol/node.js';

// A fresh folder holding `files` (name to text, names may hold folders), and the URI of a file in it.
export function project(name, files) {
  const root = mkdtempSync(join(tmpdir(), `tarvex-node-${name}-`));
  for (const [file, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, file)), { recursive: true });
    writeFileSync(join(root, file), text);
  }
  return { root, uriOf: (file) => pathToFileURL(join(root, file)).href };
}

// The server started on pipes (in `root` when given), and a connection to it that is not yet listening.
export function startServer(path, root = undefined) {
  const server = spawn(path, ['--stdio'], { stdio: ['pipe', 'pipe', 'inherit'], cwd: root });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  const connection = createProtocolConnection(new StreamMessageReader(server.stdout), new StreamMessageWriter(server.stdin));
  return { connection, exited };
}

// Listens, and opens the session with `capabilities` over the project at `root` (none when null): the server's
// answer to initialize.
export async function initialize(connection, root, capabilities) {
  connection.listen();
  const answer = await connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: root ? pathToFileURL(root).href : null,
    workspaceFolders: null,
    capabilities,
  });
  await connection.sendNotification(InitializedNotification.type, {});
  return answer;
}

export function harness(name, root = null) {
  const fail = (message) => {
    console.error(`node ${name}: ${message}`);
    if (root) rmSync(root, { recursive: true, force: true });
    process.exit(1);
  };
  const expect = (holds, what) => {
    if (!holds) fail(what);
  };
  const limit = setTimeout(() => fail('no answer within the limit'), 60000);
  // Shutdown and exit, which the server must end with status 0; then the project goes and the run ends well.
  const finish = async (connection, exited) => {
    await connection.sendRequest(ShutdownRequest.type);
    await connection.sendNotification(ExitNotification.type);
    const code = await exited;
    clearTimeout(limit);
    expect(code === 0, `exit status ${code}`);
    connection.dispose();
    if (root) rmSync(root, { recursive: true, force: true });
    console.log('ok');
    process.exit(0);
  };
  return { fail, expect, limit, finish };
}
