-- Neovim's own client, which sends no file events, asking right after a save and right after an open, while the look
-- at the disk that each owes is still under way. PROJECT_DIR holds rtl/top.sv, whose instance of `leaf` connects a
-- port `a` that rtl/leaf.sv lacks, rtl/other.sv, rtl/a_hold/, whose every `stat` strace holds for a second, and many
-- empty folders after it, so that the look gives way to the request behind the held folder. The script replaces
-- rtl/leaf.sv by a new file renamed over it, as `sed -i` does, saves top.sv and asks at once; then does the same with
-- an open of other.sv. One line per step goes to RESULT_FILE.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR"):gsub("/$", "")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

local held = project .. "/rtl/a_hold"
local client = vim.lsp.start_client({
  name = "tarvex",
  cmd = {
    "strace", "-f", "-qq", "-o", "/dev/null", "-P", held, "-e", "trace=newfstatat,statx",
    "-e", "inject=newfstatat,statx:delay_enter=1000000", server,
  },
  root_dir = project,
})
vim.cmd("edit " .. vim.fn.fnameescape(project .. "/rtl/top.sv"))
local top = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(top, client)

-- Whether top.sv's diagnostics, as last published, name a port its instance connects that `leaf` lacks.
local function port_unknown()
  for _, diagnostic in ipairs(vim.diagnostic.get(top)) do
    if diagnostic.code == "unknown-port" then return true end
  end
  return false
end
if not check("the server ready", vim.wait(30000, function()
  return vim.lsp.get_client_by_id(client).initialized and port_unknown()
end, 10)) then return end

-- The files that declare a module of that name, below the project.
local function declared_in(name)
  local answers = vim.lsp.buf_request_sync(top, "workspace/symbol", { query = name }, 30000)
  local files = {}
  for _, symbol in ipairs(answers and answers[client] and answers[client].result or {}) do
    if symbol.name == name then table.insert(files, vim.uri_to_fname(symbol.location.uri):sub(#project + 2)) end
  end
  return table.concat(files, " ")
end
local function replace_leaf(text)
  local replacement = io.open(project .. "/rtl/leaf.sv.new", "w")
  replacement:write(text)
  replacement:close()
  os.rename(project .. "/rtl/leaf.sv.new", project .. "/rtl/leaf.sv")
end

replace_leaf("module leaf(input logic a);\nendmodule\nmodule leaf_extra;\nendmodule\n")
vim.cmd("silent write")
table.insert(lines, "right after the save: leaf_extra declared in " .. declared_in("leaf_extra"))
check("the look's finding published", vim.wait(30000, function() return not port_unknown() end, 10))
table.insert(lines, "after that: leaf_extra declared in " .. declared_in("leaf_extra"))

replace_leaf("module leaf;\nendmodule\nmodule leaf_more;\nendmodule\n")
vim.cmd("edit " .. vim.fn.fnameescape(project .. "/rtl/other.sv"))
vim.lsp.buf_attach_client(vim.api.nvim_get_current_buf(), client)
table.insert(lines, "right after the open: leaf_more declared in " .. declared_in("leaf_more"))
check("the look's finding published", vim.wait(30000, port_unknown, 10))
table.insert(lines, "after that: leaf_more declared in " .. declared_in("leaf_more"))

vim.lsp.stop_client(client)
check("the server stopped", vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10))
finish(true)
