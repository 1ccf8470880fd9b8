-- Neovim's own client renames a module across the project, applies a quick fix and formats a buffer, each edit
-- applied by Neovim itself. PROJECT_DIR holds rtl/leaf.sv and rtl/top.sv; one line per step goes to RESULT_FILE,
-- and the status is 0 when every step saw what it waited for.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

local function read(path)
  local file = io.open(project .. "/" .. path)
  local text = file:read("a")
  file:close()
  return text
end

local buffer, client, ready = steps.open_with_server(server, project, "rtl/top.sv")
if not ready then return end

-- `leaf` in `  leaf u1(...)`: the closed declaring file changes too.
local edit = steps.rename_edit(buffer, client, 1, 3, "cell")
if not edit then return end
vim.lsp.util.apply_workspace_edit(edit, "utf-16")
vim.cmd("silent wall")
if not check("the module renamed in both files",
  read("rtl/leaf.sv"):find("module cell%(") ~= nil and read("rtl/top.sv"):find("  cell u1%(") ~= nil
  and read("rtl/top.sv"):find("leaf") == nil) then return end

-- The trailing blanks of line 3 have a quick fix; applying it leaves the line without them.
local diagnostics = vim.wait(30000, function()
  return #vim.tbl_filter(function(d) return d.lnum == 3 end, vim.diagnostic.get(buffer)) > 0
end, 10)
if not check("a finding on the line with trailing blanks", diagnostics) then return end
local actions = vim.lsp.buf_request_sync(buffer, "textDocument/codeAction", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  range = { start = { line = 3, character = 0 }, ["end"] = { line = 3, character = 22 } },
  context = { diagnostics = {}, only = { "quickfix" } },
}, 30000)
local fix = actions and actions[client] and actions[client].result and actions[client].result[1]
if not check("a quick fix", fix ~= nil and fix.edit ~= nil) then return end
table.insert(lines, "title: " .. fix.title)
vim.lsp.util.apply_workspace_edit(fix.edit, "utf-16")
if not check("the blanks removed",
  vim.api.nvim_buf_get_lines(buffer, 3, 4, false)[1] == "  logic spare_wire;") then return end

-- A badly spaced instance: Neovim's own formatting request leaves the buffer as the command line formats it.
vim.api.nvim_buf_set_lines(buffer, 2, 3, false, { "  cell    u2 ( .a( a ) ) ;" })
local function buffer_text() return table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), "\n") .. "\n" end
local tarvex = server:gsub("tarvex%-server$", "tarvex")
local expected = vim.fn.system({ tarvex, "--stdin-filename", project .. "/rtl/top.sv", "-" }, buffer_text())
if not check("the command line's format", vim.v.shell_error == 0 and expected ~= buffer_text()) then return end
if vim.lsp.buf.format then vim.lsp.buf.format({ timeout_ms = 30000 }) else vim.lsp.buf.formatting_sync(nil, 30000) end
if not check("the buffer formatted as the command line does", buffer_text() == expected) then return end

-- `;` typed after the `)` of an instance over three lines: the on-type edit joins them, and once Neovim has applied
-- it the caret is still after the `;`, on the line that holds the instance now.
vim.api.nvim_buf_set_lines(buffer, 2, 3, false, { "  cell u2 (", "  .a(a)", "  ); // u2" })
vim.api.nvim_win_set_cursor(0, { 5, 4 })
local typed = vim.lsp.buf_request_sync(buffer, "textDocument/onTypeFormatting", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  position = { line = 4, character = 4 },
  ch = ";",
  options = { tabSize = 2, insertSpaces = true },
}, 30000)
local edits = typed and typed[client] and typed[client].result
if not check("an edit for the `;`", edits ~= nil and #edits == 1) then return end
vim.lsp.util.apply_text_edits(edits, buffer, "utf-16")
local row, column = unpack(vim.api.nvim_win_get_cursor(0))
local line = vim.api.nvim_buf_get_lines(buffer, row - 1, row, false)[1]
table.insert(lines, "caret at " .. row .. ":" .. column .. " of " .. line)
if not check("the caret after the `;`", line:sub(1, column) == line:match("^(.-;)")) then return end

-- The same instance over three lines again, selected, with the caret on the line below it: the selection is laid out
-- as the command line lays out those lines, and the caret stays on its line, now two lines higher.
vim.api.nvim_buf_set_lines(buffer, 2, 3, false, { "  cell u3 (", "  .a(a)", "  ); // u3" })
vim.api.nvim_win_set_cursor(0, { 6, 4 })
local below = vim.api.nvim_buf_get_lines(buffer, 5, 6, false)[1]
local laid_out = vim.fn.system({ tarvex, "--lines", "3-5", "--stdin-filename", project .. "/rtl/top.sv", "-" },
  buffer_text())
if not check("the command line's lines", vim.v.shell_error == 0 and laid_out ~= buffer_text()) then return end
local ranged = vim.lsp.buf_request_sync(buffer, "textDocument/rangeFormatting", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  range = { start = { line = 2, character = 0 }, ["end"] = { line = 5, character = 0 } },
  options = { tabSize = 2, insertSpaces = true },
}, 30000)
edits = ranged and ranged[client] and ranged[client].result
if not check("an edit for the selection", edits ~= nil and #edits == 1) then return end
vim.lsp.util.apply_text_edits(edits, buffer, "utf-16")
if not check("the selection laid out as the command line does", buffer_text() == laid_out) then return end
row, column = unpack(vim.api.nvim_win_get_cursor(0))
line = vim.api.nvim_buf_get_lines(buffer, row - 1, row, false)[1]
table.insert(lines, "caret at " .. row .. ":" .. column .. " of " .. line)
if not check("the caret on its line", line == below and row == 4) then return end

vim.lsp.stop_client(client)
vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10)
finish(true)
