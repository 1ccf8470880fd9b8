// The agent's server as the MCP Inspector's command line sees it: one process per call, which starts the server,
// initializes, asks one method and prints the answer as JSON.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../../..");
const server = process.env.TARVEX_MCP ?? path.join(repository, "build/test/bin/tarvex-mcp");
const examples = path.join(repository, "examples");
const inspector = path.join(here, "node_modules/.bin/mcp-inspector");

function inspect(...method) {
  const run = spawnSync(inspector, ["--cli", server, "--root", examples, "--method", ...method], {
    encoding: "utf8",
    timeout: 60_000,
  });
  assert.equal(run.status, 0, `the inspector ended with ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

const { tools } = inspect("tools/list");
const names = tools.map((tool) => tool.name);
for (const name of ["hierarchy", "find", "outline", "read", "check"]) assert.ok(names.includes(name), `${name} is listed`);

const found = inspect("tools/call", "--tool-name", "find", "--tool-arg", "name=uart_tx");
assert.equal(found.isError, false);
assert.equal(found.content[0].type, "text");
assert.match(found.content[0].text, /^module uart_tx rtl\/uart_tx\.sv:\d+\n/);

console.log("tarvex-mcp answers the MCP Inspector");
