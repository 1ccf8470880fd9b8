-- Neovim's own client in the folder scope, with documents outside the workspace. PROJECT_DIR holds the workspace
-- ws/, scratch/, whose many far_*.sv files lie two levels above scratch/a/b/x.sv, held/, whose many up_*.sv files
-- lie two levels above held/c/d/y.sv, and proj/, a project that its tarvex.toml names, holding proj/rtl/w.sv. Each
-- document's folder has a subfolder with a source of its own. The script starts the server on ws/ and held/c/d/,
-- opens y.sv, then x.sv, then w.sv, and takes held/c/d/ away; after each step it asks which modules the workspace
-- symbols know. One line per step goes to RESULT_FILE.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR"):gsub("/$", "")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

local held = project .. "/held/c/d"
local folders = {
  { uri = vim.uri_from_fname(project .. "/ws"), name = project .. "/ws" },
  { uri = vim.uri_from_fname(held), name = held },
}
-- What the server told, in order: each document's publication and each end of indexing.
local told, indexed = {}, 0
local publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
local progress = vim.lsp.handlers["$/progress"]
local client = vim.lsp.start_client({
  name = "tarvex",
  cmd = { server, "--stdio" },
  root_dir = project .. "/ws",
  workspace_folders = folders,
  handlers = {
    ["textDocument/publishDiagnostics"] = function(err, result, context)
      table.insert(told, "published " .. vim.fn.fnamemodify(vim.uri_to_fname(result.uri), ":t"))
      return publish(err, result, context)
    end,
    ["$/progress"] = function(err, result, context)
      if result.value.kind == "end" then
        table.insert(told, "indexed")
        indexed = indexed + 1
      end
      return progress(err, result, context)
    end,
  },
})

local function open(path)
  vim.cmd("edit " .. vim.fn.fnameescape(project .. "/" .. path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client)
  return buffer
end
-- The modules the workspace symbols name once the index has been built once more since it was built `since` times,
-- the far_*.sv and the up_*.sv files each counted as one entry.
local function known(buffer, since)
  if not vim.wait(60000, function() return indexed > since end, 10) then return "no index built" end
  local answers = vim.lsp.buf_request_sync(buffer, "workspace/symbol", { query = "" }, 60000)
  local names = {}
  for _, symbol in ipairs(answers and answers[client] and answers[client].result or {}) do
    local name = symbol.name:gsub("^(%a+_)%d+$", "%1*")
    if not vim.tbl_contains(names, name) then table.insert(names, name) end
  end
  table.sort(names)
  return table.concat(names, " ")
end

local held_buffer = open("held/c/d/y.sv")
if not check("the server ready", vim.wait(30000, function()
  return vim.lsp.get_client_by_id(client).initialized and #vim.diagnostic.get(held_buffer) > 0
end, 10)) then return end
table.insert(lines, "y.sv in a workspace folder: " .. known(held_buffer, 0))

told = {}
local since = indexed
local scratch = open("scratch/a/b/x.sv")
table.insert(lines, "x.sv outside: " .. known(scratch, since))
-- Its own findings came before the index took in its folder, and are not sent again unchanged.
table.insert(lines, table.concat(told, ", "))

since = indexed
table.insert(lines, "w.sv in a project: " .. known(open("proj/rtl/w.sv"), since))

since = indexed
vim.lsp.buf.remove_workspace_folder(held)
table.insert(lines, "y.sv's folder taken away: " .. known(held_buffer, since))

vim.lsp.stop_client(client)
check("the server stopped", vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10))
finish(true)
