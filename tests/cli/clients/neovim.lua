-- Neovim's own client drives the server: a file of the examples is opened, broken in the buffer, and mended.
-- It writes one line per step to RESULT_FILE and quits with status 0 when every step saw what it waited for.
local server = os.getenv("TARVEX_SERVER")
local file = os.getenv("EXAMPLE_FILE")
local result_file = os.getenv("RESULT_FILE")
local lines = {}

local function finish(ok)
  local out = io.open(result_file, "w")
  out:write(table.concat(lines, "\n") .. "\n")
  out:close()
  vim.cmd(ok and "qall!" or "cquit!")
end

-- Waits for the server's answers, which arrive on Neovim's event loop.
local function wait_for(what, condition)
  if vim.wait(30000, condition, 10) then
    table.insert(lines, "saw " .. what)
    return true
  end
  table.insert(lines, "no " .. what)
  finish(false)
  return false
end

local function errors(buffer)
  return vim.diagnostic.get(buffer, { severity = vim.diagnostic.severity.ERROR })
end

vim.cmd("edit " .. vim.fn.fnameescape(file))
local buffer = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = "tarvex",
  cmd = { server },
  root_dir = vim.fn.fnamemodify(file, ":p:h:h"),
})
vim.lsp.buf_attach_client(buffer, client)

if not wait_for("the first diagnostics", function()
  return vim.lsp.get_client_by_id(client).initialized and #errors(buffer) == 0
end) then return end

-- The last `endmodule` goes: the module is left open.
local count = vim.api.nvim_buf_line_count(buffer)
local last = vim.api.nvim_buf_get_lines(buffer, count - 1, count, false)[1]
vim.api.nvim_buf_set_lines(buffer, count - 1, count, false, { "" })
if not wait_for("an error", function() return #errors(buffer) > 0 end) then return end
table.insert(lines, "error: " .. errors(buffer)[1].message)

vim.api.nvim_buf_set_lines(buffer, count - 1, count, false, { last })
if not wait_for("the error cleared", function() return #errors(buffer) == 0 end) then return end

vim.lsp.stop_client(client)
if not wait_for("the server stopped", function() return vim.lsp.get_client_by_id(client) == nil end) then return end
finish(true)
