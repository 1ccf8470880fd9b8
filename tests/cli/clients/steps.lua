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

return steps
