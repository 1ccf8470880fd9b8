-- Neovim's own client renames a module that many files instantiate, applies the edit as Neovim does (each file loaded,
-- attached, changed) and writes every file with `:wall`; then it asks for a hover. PROJECT_DIR holds rtl/leaf.sv and
-- the files that instantiate it, rtl/top.sv among them. RESULT_FILE gets one line per step and the number of
-- diagnostics publications from the first edit to the hover's answer; the status is 0 when every step saw what it
-- waited for.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

local publications = 0
local published = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(...)
  publications = publications + 1
  return published(...)
end

local buffer, client, ready = steps.open_with_server(server, project, "rtl/top.sv")
if not ready then return end
-- Every file the edit loads is attached as a configured editor attaches it.
vim.api.nvim_create_autocmd("BufReadPost", {
  pattern = "*.sv",
  callback = function(event) vim.lsp.buf_attach_client(event.buf, client) end,
})

local edit = steps.rename_edit(buffer, client, 1, 3, "cell")
if not edit then return end
local files = vim.tbl_count(edit.changes or {}) + #(edit.documentChanges or {})
publications = 0
vim.lsp.util.apply_workspace_edit(edit, "utf-16")
vim.cmd("silent wall")
local hover = vim.lsp.buf_request_sync(buffer, "textDocument/hover", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  position = { line = 1, character = 3 },
}, 30000)
local contents = hover and hover[client] and hover[client].result and hover[client].result.contents
if not check("the renamed module's hover", contents ~= nil and contents.value:find("module cell") ~= nil) then
  return
end
table.insert(lines, "files " .. files)
table.insert(lines, "publications " .. publications)

vim.lsp.stop_client(client)
vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10)
finish(true)
