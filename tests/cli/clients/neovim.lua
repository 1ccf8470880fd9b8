-- Neovim's own client drives the server: a file of the examples is opened, broken in the buffer, and mended; then
-- completion in another file of the examples offers the ports of the module that it instantiates, and the name of
-- that module leads to its declaration, its references and its hover.
-- It writes one line per step to RESULT_FILE and quits with status 0 when every step saw what it waited for.
-- The server is started by init.lua, the configuration that README.md shows, with `tarvex-server` on the PATH.
local file = os.getenv("EXAMPLE_FILE")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish = steps.lines, steps.finish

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
local client = nil
if not wait_for("the server started for the buffer", function()
  for id, _ in pairs(vim.lsp.buf_get_clients(buffer)) do client = id end
  return client ~= nil
end) then return end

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

-- A new instance of the fifo in the UART: completion after `(.` lists the fifo's ports, read from the project.
vim.cmd("edit " .. vim.fn.fnameescape(vim.fn.fnamemodify(file, ":p:h") .. "/uart.sv"))
local uart = vim.api.nvim_get_current_buf()
if not wait_for("the same server attached to the second buffer", function()
  return vim.lsp.buf_get_clients(uart)[client] ~= nil
end) then return end
local ends = vim.api.nvim_buf_line_count(uart) - 1
while not vim.api.nvim_buf_get_lines(uart, ends, ends + 1, false)[1]:match("^endmodule") do ends = ends - 1 end
vim.api.nvim_buf_set_lines(uart, ends, ends, false, { "  byte_fifo u_probe (." })
local labels = {}
local function offered()
  local answers = vim.lsp.buf_request_sync(uart, "textDocument/completion", {
    textDocument = { uri = vim.uri_from_bufnr(uart) },
    position = { line = ends, character = 22 },
  }, 5000) or {}
  labels = {}
  for _, answer in pairs(answers) do
    local result = answer.result or {}
    for _, item in ipairs(result.items or result) do labels[item.label] = item.sortText end
  end
  return labels["in_valid"] ~= nil and labels["clk"] ~= nil
end
if not wait_for("the fifo's ports offered", offered) then return end
table.insert(lines, "port clk sorts as " .. labels["clk"])

-- Where the UART instantiates the fifo: the definition Neovim jumps to, the references it lists and the first line
-- of the hover it shows.
local uart_window = vim.api.nvim_get_current_win()
vim.api.nvim_win_set_cursor(uart_window, { 8, 3 })
vim.lsp.buf.definition()
if not wait_for("the fifo's declaration", function() return vim.fn.expand("%:t") == "byte_fifo.sv" end) then
  return
end
local row, column = unpack(vim.api.nvim_win_get_cursor(0))
table.insert(lines, "definition at " .. vim.fn.expand("%:t") .. ":" .. row .. ":" .. column)

vim.cmd("buffer " .. uart)
vim.api.nvim_win_set_cursor(0, { 8, 3 })
vim.fn.setqflist({})
vim.lsp.buf.references()
if not wait_for("the fifo's references", function() return #vim.fn.getqflist() > 0 end) then return end
local places = {}
for _, entry in ipairs(vim.fn.getqflist()) do
  table.insert(places, vim.fn.fnamemodify(vim.api.nvim_buf_get_name(entry.bufnr), ":t") .. ":" .. entry.lnum)
end
table.insert(lines, "references " .. table.concat(places, " "))
vim.cmd("cclose")

local shown
local function hovered()
  local answers = vim.lsp.buf_request_sync(uart, "textDocument/hover", {
    textDocument = { uri = vim.uri_from_bufnr(uart) },
    position = { line = 7, character = 3 },
  }, 5000) or {}
  for _, answer in pairs(answers) do
    if answer.result then
      shown = vim.lsp.util.trim_empty_lines(vim.lsp.util.convert_input_to_markdown_lines(answer.result.contents))
    end
  end
  return shown ~= nil and #shown > 0
end
if not wait_for("the fifo's hover", hovered) then return end
table.insert(lines, "hover " .. shown[1])

vim.lsp.stop_client(client)
if not wait_for("the server stopped", function() return vim.lsp.get_client_by_id(client) == nil end) then return end
finish(true)
