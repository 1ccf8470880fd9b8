-- Neovim's own client, started twice on one index cache: first on the workspace folders small/ and chip/ with a
-- document open in each, then on small/ alone. PROJECT_DIR holds both and storage/, the cache's folder, which the
-- client offers as initialization options do. After each session the script notes whether the cache file holds the
-- records of files in each folder. One line per step goes to RESULT_FILE.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR"):gsub("/$", "")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

-- Runs one session on `folders`, opening `documents` in turn and waiting for the index that each brings in.
local function session(folders, documents)
  local indexed = 0
  local progress = vim.lsp.handlers["$/progress"]
  local workspace_folders = {}
  for _, folder in ipairs(folders) do
    table.insert(workspace_folders, { uri = vim.uri_from_fname(project .. "/" .. folder), name = folder })
  end
  local client = vim.lsp.start_client({
    name = "tarvex",
    cmd = { server },
    root_dir = project .. "/" .. folders[1],
    workspace_folders = workspace_folders,
    init_options = { storagePath = project .. "/storage" },
    handlers = {
      ["$/progress"] = function(err, result, context)
        if result.value.kind == "end" then indexed = indexed + 1 end
        return progress(err, result, context)
      end,
    },
  })
  for _, document in ipairs(documents) do
    local since = indexed
    vim.cmd("edit " .. vim.fn.fnameescape(project .. "/" .. document))
    vim.lsp.buf_attach_client(vim.api.nvim_get_current_buf(), client)
    if not check(document .. " indexed", vim.wait(30000, function() return indexed > since end, 10)) then
      return false
    end
  end
  vim.lsp.stop_client(client)
  return check("the server stopped", vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10))
end

-- Whether the cache file holds a record of a file below each folder.
local function cached()
  local file = io.open(project .. "/storage/index-cache")
  local text = file and file:read("a") or ""
  if file then file:close() end
  local function holds(folder) return text:find(project .. "/" .. folder .. "/", 1, true) and "yes" or "no" end
  return "small " .. holds("small") .. ", chip " .. holds("chip")
end

if not session({ "small", "chip" }, { "small/a.sv", "chip/core/c.sv" }) then return end
table.insert(lines, "after both folders: " .. cached())
if not session({ "small" }, { "small/a.sv" }) then return end
table.insert(lines, "after small alone: " .. cached())
finish(true)
