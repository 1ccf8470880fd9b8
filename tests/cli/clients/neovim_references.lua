-- Neovim's own client, started with the workspace settings that README.md shows, opens top/top.sv in a project
-- whose many files each instantiate `leaf`, and asks for the references of `leaf` at each progress report of the
-- index being built that finds no request unanswered, then once more after it. Every answer must hold them all: a
-- request asked mid-scan comes after the buffer's didOpen. PROJECT_DIR holds the project; one line per answer goes
-- to RESULT_FILE.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish = steps.lines, steps.finish

vim.cmd("edit " .. vim.fn.fnameescape(project .. "/top/top.sv"))
local buffer = vim.api.nvim_get_current_buf()
local asked, answered, indexed = 0, 0, false
local counts = {}

local function ask()
  asked = asked + 1
  local n = asked
  vim.lsp.buf_request(buffer, "textDocument/references", {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = 1, character = 3 },
    context = { includeDeclaration = true },
  }, function(err, result)
    counts[n] = err and ("error " .. err.message) or tostring(#(result or {}))
    answered = answered + 1
  end)
end

local progress = vim.lsp.handlers["$/progress"]
local client = vim.lsp.start_client({
  name = "tarvex",
  cmd = { server, "--stdio" },
  root_dir = project,
  settings = { tarvex = { index = { scope = "workspace" } } },
  on_init = function(started)
    started.notify("workspace/didChangeConfiguration", { settings = started.config.settings })
  end,
  handlers = {
    ["$/progress"] = function(err, result, context)
      if result and result.value then
        if result.value.kind == "report" and answered == asked then ask() end
        if result.value.kind == "end" and result.value.message and result.value.message:find("^%d+ files indexed")
            and tonumber(result.value.message:match("^(%d+)")) > 2 then
          indexed = true
        end
      end
      return progress(err, result, context)
    end,
  },
})
vim.lsp.buf_attach_client(buffer, client)
if not vim.wait(60000, function() return indexed end, 10) then
  table.insert(lines, "no index built")
  return finish(false)
end
ask()
if not vim.wait(60000, function() return answered == asked end, 10) then
  table.insert(lines, "no answer to every request")
  return finish(false)
end
table.insert(lines, "asked " .. asked)
for n = 1, asked do table.insert(lines, "references " .. counts[n]) end
finish(true)
