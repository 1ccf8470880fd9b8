-- What the Neovim client scripts share: each notes one line per step and, as it ends, writes them to RESULT_FILE and
-- quits with status 0 when every step saw what it waited for.
local steps = { lines = {} }
local result_file = os.getenv("RESULT_FILE")

function steps.finish(ok)
  local out = io.open(result_file, "w")
  out:write(table.concat(steps.lines, "\n") .. "\n")
  out:close()
  vim.cmd(ok and "qall!" or "cquit!")
end

-- Notes whether `what` holds, and ends the script at the first step that does not.
function steps.check(what, holds)
  table.insert(steps.lines, (holds and "saw " or "no ") .. what)
  if not holds then steps.finish(false) end
  return holds
end

-- Opens `path` below `project`, starts `server` with the project as its root and attaches it to the buffer: the
-- buffer, the client, and whether the server came up and published the file's diagnostics.
function steps.open_with_server(server, project, path)
  vim.cmd("edit " .. vim.fn.fnameescape(project .. "/" .. path))
  local buffer = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({ name = "tarvex", cmd = { server }, root_dir = project })
  vim.lsp.buf_attach_client(buffer, client)
  local ready = steps.check("the server ready", vim.wait(30000, function()
    return vim.lsp.get_client_by_id(client).initialized and #vim.diagnostic.get(buffer) > 0
  end, 10))
  return buffer, client, ready
end

-- The workspace edit that renames what stands at `line`, `character` of the buffer to `new_name`, or nil.
function steps.rename_edit(buffer, client, line, character, new_name)
  local answers = vim.lsp.buf_request_sync(buffer, "textDocument/rename", {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = line, character = character },
    newName = new_name,
  }, 30000)
  local edit = answers and answers[client] and answers[client].result
  if not steps.check("a rename edit", edit ~= nil) then return nil end
  return edit
end

return steps
