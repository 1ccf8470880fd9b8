-- Neovim's own client, which sends no file events, while files are moved and made behind its back. PROJECT_DIR
-- holds rtl/top.sv, which instantiates `leaf`, rtl/leaf.sv, which declares it, and rtl/sub/ without sources; the
-- script replaces rtl/leaf.sv by a new file renamed over it, as `sed -i` does, and saves top.sv; moves it to
-- rtl/sub/leaf2.sv and saves top.sv; then deletes that file, writes rtl/leaf3.sv and opens it. One line per step goes
-- to RESULT_FILE.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR"):gsub("/$", "")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

-- How many times top.sv's diagnostics were published: a save's own, then once more by the look at the disk that the
-- save owes, which no request waits for.
local published = 0
local publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(err, result, context, config)
  if vim.uri_to_fname(result.uri) == project .. "/rtl/top.sv" then published = published + 1 end
  return publish(err, result, context, config)
end
local buffer, client, ready = steps.open_with_server(server, project, "rtl/top.sv")
if not ready then return end
-- Saves top.sv and waits for its own publication, then for the look's unless `seen` holds already: the look that
-- an earlier message owed may end after the change on disk, and find it first.
local function save(seen)
  local before = published
  vim.cmd("silent write")
  check("the save published", vim.wait(30000, function() return published > before end, 10))
  if not seen() then vim.wait(30000, function() return published > before + 1 end, 10) end
end

local function ask(method, params)
  local answers = vim.lsp.buf_request_sync(buffer, method, params, 30000)
  return answers and answers[client] and answers[client].result or {}
end
-- Where the definition of `leaf` in `  leaf u_leaf ();` is, below the project, and on which line; "none" when nowhere.
local function definition()
  local found = ask("textDocument/definition", {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = 1, character = 3 },
  })
  if #found == 0 then return "none" end
  return vim.uri_to_fname(found[1].uri):sub(#project + 2) .. " line " .. (found[1].range.start.line + 1)
end
-- The files that declare a module of that name, below the project.
local function declared_in(name)
  local files = {}
  for _, symbol in ipairs(ask("workspace/symbol", { query = name })) do
    if symbol.name == name then table.insert(files, vim.uri_to_fname(symbol.location.uri):sub(#project + 2)) end
  end
  return table.concat(files, " ")
end
local function note(what)
  table.insert(lines, what .. ": definition " .. definition() .. ", declared in " .. declared_in("leaf"))
end

note("at the start")

local replacement = io.open(project .. "/rtl/leaf.sv.new", "w")
replacement:write("// one\n// two\n// three\n// four\n// five\nmodule leaf;\nendmodule\nmodule leaf_extra;\nendmodule\n")
replacement:close()
os.rename(project .. "/rtl/leaf.sv.new", project .. "/rtl/leaf.sv")
save(function() return definition() == "rtl/leaf.sv line 6" end)
note("replaced and top saved")
table.insert(lines, "leaf_extra declared in " .. declared_in("leaf_extra"))

os.rename(project .. "/rtl/leaf.sv", project .. "/rtl/sub/leaf2.sv")
-- The look that the save owed may end after the move, and find the new place first.
local old_place = "rtl/leaf.sv line"
check("the old place named nowhere once moved",
  definition():sub(1, #old_place) ~= old_place and not declared_in("leaf"):find("rtl/leaf.sv", 1, true))

save(function() return definition() == "rtl/sub/leaf2.sv line 6" end)
note("top saved")

os.remove(project .. "/rtl/sub/leaf2.sv")
local made = io.open(project .. "/rtl/leaf3.sv", "w")
made:write("module leaf;\nendmodule\n")
made:close()
vim.cmd("edit " .. vim.fn.fnameescape(project .. "/rtl/leaf3.sv"))
vim.lsp.buf_attach_client(vim.api.nvim_get_current_buf(), client)
note("made and opened")

vim.lsp.stop_client(client)
check("the server stopped", vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10))
finish(true)
