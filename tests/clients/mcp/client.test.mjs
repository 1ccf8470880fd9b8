// The agent's server as a real client sees it: the official MCP client over stdio initializes, lists the tools and
// resources, calls every tool on a copy of the examples, checking the files that the edit tools write, and reads
// every resource. The client checks each result against the protocol's schemas, so a malformed answer fails here
// even when its text would look right. Under --read-only only the read tools are offered.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../../..");
const server = process.env.TARVEX_MCP ?? path.join(repository, "build/test/bin/tarvex-mcp");
const examples = fs.mkdtempSync(path.join(os.tmpdir(), "tarvex-mcp-client-"));
fs.cpSync(path.join(repository, "examples"), examples, { recursive: true });
const readFile = (file) => fs.readFileSync(path.join(examples, file), "utf8");

async function connect(args) {
  const transport = new StdioClientTransport({ command: server, args, stderr: "pipe" });
  const client = new Client({ name: "tarvex-test", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

const readOnly = await connect(["--root", examples, "--read-only"]);
const offered = (await readOnly.listTools()).tools;
assert.deepEqual(
  offered.map((tool) => tool.name),
  ["hierarchy", "find", "outline", "read", "check"],
);
for (const tool of offered) assert.equal(tool.annotations.readOnlyHint, true);
await readOnly.close();

const client = await connect(["--root", examples]);

assert.equal(client.getServerVersion().name, "tarvex-mcp");
assert.match(client.getInstructions(), /^tarvex-mcp reads the SystemVerilog on disk/);

const { tools } = await client.listTools();
const reading = ["hierarchy", "find", "outline", "read", "check"];
const writing = ["rename", "port", "edit_item", "format"];
assert.deepEqual(tools.map((tool) => tool.name).sort(), [...reading, ...writing].sort());
for (const tool of tools) {
  assert.equal(tool.inputSchema.type, "object");
  assert.equal(tool.annotations.readOnlyHint, reading.includes(tool.name));
}

async function text(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return { error: result.isError, text: result.content[0].text };
}

const overview = await text("hierarchy", {});
assert.equal(overview.error, false);
assert.match(overview.text, /^\d+ files, \d+ modules, \d+ top\n/);
assert.match(overview.text, /\nuart_tb tb\/uart_tb\.sv:\d+\n/);

const tree = await text("hierarchy", { root: "uart", depth: 2 });
assert.match(tree.text, /^uart rtl\/uart\.sv:2\n  u_queue: byte_fifo rtl\/uart\.sv:8\n/);
assert.match((await text("hierarchy", { root: "byte_fifo", up: true })).text, /^uart\.u_queue rtl\/uart\.sv:8\n/);

assert.match((await text("find", { name: "byte_fifo" })).text, /^module byte_fifo rtl\/byte_fifo\.sv:2\n/);
assert.equal((await text("find", { name: "no_such_name_here" })).error, true);
assert.match((await text("find", { name: "byte_fifo", refs: true })).text, /^module byte_fifo rtl\/byte_fifo\.sv:2\n  rtl\/uart\.sv:8\n/);

const outline = await text("outline", { file: "rtl/byte_fifo.sv" });
assert.match(outline.text, /^module byte_fifo  2–\d+\n  parameter AddrBits  2\n  port clk  3\n/);

const unit = await text("outline", { unit: "byte_fifo" });
assert.match(unit.text, /^rtl\/byte_fifo\.sv:2\nparam AddrBits = 2\ninput logic clk\n/);

const item = await text("read", { item: "byte_fifo" });
assert.match(item.text, /^rtl\/byte_fifo\.sv:2–\d+\nmodule byte_fifo #\(parameter int AddrBits=2\) \(\n/);

const check = await text("check", { file: "rtl" });
assert.equal(check.error, false);
assert.match(check.text, /^(ok|rtl\/\S+:\d+:\d+ (error|warning|style) .+ \[[a-z-]+\])\n/);

fs.writeFileSync(path.join(examples, "..", "outside.sv"), "module outside; endmodule\n");
const refused = await text("outline", { file: "../outside.sv" });
fs.rmSync(path.join(examples, "..", "outside.sv"));
assert.equal(refused.error, true);
assert.match(refused.text, /resolves outside every root/);
const invalid = await text("hierarchy", { depth: 0 });
assert.equal(invalid.error, true);
assert.equal(invalid.text, "`hierarchy` argument `depth` must be an integer from 1 to 20, not 0.");

const { resources } = await client.listResources();
assert.deepEqual(resources.map((resource) => resource.uri), ["tarvex://overview", "tarvex://rules"]);
const { resourceTemplates } = await client.listResourceTemplates();
assert.deepEqual(resourceTemplates.map((template) => template.uriTemplate), [
  "tarvex://unit/{name}",
  "tarvex://file/{path}/outline",
]);
for (const uri of [
  "tarvex://overview",
  "tarvex://rules",
  "tarvex://file/rtl%2Fuart.sv/outline",
  "tarvex://unit/byte%5Ffifo",
]) {
  const { contents } = await client.readResource({ uri });
  assert.equal(contents.length, 1);
  assert.equal(contents[0].uri, uri);
  assert.ok(contents[0].text.length > 0, `${uri} has text`);
}
const rules = await client.readResource({ uri: "tarvex://rules" });
assert.equal(rules.contents[0].mimeType, "text/markdown");
await assert.rejects(client.readResource({ uri: "tarvex://file/%2E%2E%2Fx.sv/outline" }), /resource not found/);

const unitResource = await client.readResource({ uri: "tarvex://unit/uart" });
assert.equal(unitResource.contents[0].text, (await text("outline", { unit: "uart" })).text);

// One item replaced, one inserted at the end of its module and deleted again, one deletion refused while used.
const fifo = readFile("rtl/byte_fifo.sv");
const replaced = await text("edit_item", {
  file: "rtl/byte_fifo.sv",
  op: "replace",
  item: "slots",
  text: "logic [7:0] slots [2**AddrBits];",
});
assert.equal(replaced.text, "replaced declaration slots rtl/byte_fifo.sv:11\n");
assert.equal(readFile("rtl/byte_fifo.sv"), fifo.replace("logic [7:0] slots[2**AddrBits];", "logic [7:0] slots [2**AddrBits];"));
const inserted = await text("edit_item", {
  file: "rtl/byte_fifo.sv",
  op: "insert_before",
  item: "end@byte_fifo",
  text: "    wire spare;\n",
});
assert.equal(inserted.text, "inserted declaration spare rtl/byte_fifo.sv:30\n");
assert.match(readFile("rtl/byte_fifo.sv"), /<=in_data;\n\n    wire spare;\nendmodule\n$/);
assert.equal((await text("edit_item", { file: "rtl/byte_fifo.sv", op: "delete", item: "spare" })).text,
  "deleted declaration spare rtl/byte_fifo.sv:30\n");
const stillUsed = await text("edit_item", { file: "rtl/byte_fifo.sv", op: "delete", item: "head" });
assert.equal(stillUsed.error, true);
assert.match(stillUsed.text, /^still referenced: rtl\/byte_fifo\.sv:14:\d+ `head`; .*; nothing written\.$/);
assert.match(readFile("rtl/byte_fifo.sv"), /<=in_data;\n\nendmodule\n$/);

// A port connected by `.clk` elsewhere: the connection is written out under the old name.
const renamed = await text("rename", { name: "uart_tx.clk", new_name: "clk_i" });
assert.equal(renamed.error, false, renamed.text);
assert.match(renamed.text, /^renamed \d+ sites in 2 files\n/);
assert.match(readFile("rtl/uart.sv"), /\.clk_i\(clk\), \.rst_n,/);
assert.match(readFile("rtl/uart_tx.sv"), /input +logic clk_i,/);
assert.match((await text("find", { name: "uart_tx.clk_i" })).text, /^port clk_i rtl\/uart_tx\.sv:\d+\n/);
const twice = await text("rename", { name: "uart_tx.clk", new_name: "clk_i" });
assert.equal(twice.error, true);

// A port placed after `rst_n`, aligned in the header; the instance has no `en` to connect, so it says so.
const added = await text("port", { module: "uart_tx", add: "input logic en", after: "rst_n" });
assert.equal(added.error, false, added.text);
assert.match(added.text, /^added port en in module uart_tx: 1 instantiation in 1 file\nwarning: no signal named `en`/);
assert.match(readFile("rtl/uart_tx.sv"), /\n  input  logic rst_n,\n  input  logic en,\n  input  logic valid,\n/);
assert.match(readFile("rtl/uart.sv"), /\.clk_i\(clk\), \.rst_n,\n\.en\(\/\* TODO: connect \*\/\),\n\.valid/);
const used = await text("port", { module: "uart_tx", remove: "valid" });
assert.equal(used.error, true);
assert.match(used.text, /^`valid` is still used inside `uart_tx` at rtl\/uart_tx\.sv:\d+/);
const unknown = await text("port", { module: "uart_tx", remove: "nothing" });
assert.equal(unknown.text, "`uart_tx` has no port `nothing` (its ports: clk_i, rst_n, en, valid, ready, data, tx).");

const before = readFile("rtl/uart.sv");
const formatted = await text("format", { files: "rtl" });
assert.equal(formatted.error, false, formatted.text);
assert.match(formatted.text, /^formatted 4 files \(\d unchanged\)\n/);
assert.notEqual(readFile("rtl/uart.sv"), before);
const after = readFile("rtl/uart.sv");
assert.equal((await text("format", { files: "rtl/**/*.sv" })).text, "formatted 4 files (4 unchanged)\n");
assert.equal(readFile("rtl/uart.sv"), after);

await client.close();
fs.rmSync(examples, { recursive: true, force: true });
console.log("tarvex-mcp answers the MCP client");
