-- Neovim's own client asks for a document's formatting and goes on typing before the answer comes: the edits,
-- made for the text before the line typed, must not be applied over it. The configuration request the server sends
-- at its start holds everything behind it until it is answered, so the request and the change both reach the server
-- before it can answer. PROJECT_DIR holds rtl/r.sv; one line per step goes to RESULT_FILE, and the status is 0 when
-- every step saw what it waited for. Neovim 0.7 answers the configuration request but does not say so in its
-- capabilities; the script says it.
local server = os.getenv("TARVEX_SERVER")
local project = os.getenv("PROJECT_DIR")
local steps = dofile(debug.getinfo(1, "S").source:sub(2):match("(.*/)") .. "steps.lua")
local lines, finish, check = steps.lines, steps.finish, steps.check

vim.cmd("edit " .. vim.fn.fnameescape(project .. "/rtl/r.sv"))
local buffer = vim.api.nvim_get_current_buf()
local function buffer_text() return table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), "\n") .. "\n" end
local options = { tabSize = 2, insertSpaces = true }
local answer

local client = vim.lsp.start_client({
  name = "tarvex",
  cmd = { server },
  root_dir = project,
  flags = { debounce_text_changes = 0 },
  capabilities = vim.tbl_deep_extend("force", vim.lsp.protocol.make_client_capabilities(),
    { workspace = { configuration = true } }),
  handlers = {
    ["workspace/configuration"] = function(err, params, context, config)
      if not answer then
        answer = {}
        local asking = vim.lsp.get_client_by_id(context.client_id)
        asking.request("textDocument/formatting", { textDocument = { uri = vim.uri_from_bufnr(buffer) },
          options = options }, function(failure, result)
          answer = { failure = failure, result = result, done = true }
        end, buffer)
        vim.api.nvim_buf_set_lines(buffer, 0, 0, false, { "// new" })
      end
      return vim.lsp.handlers["workspace/configuration"](err, params, context, config)
    end,
  },
})
vim.lsp.buf_attach_client(buffer, client)
if not check("the formatting answered", vim.wait(30000, function() return answer and answer.done end, 10)) then
  return
end
if answer.result then vim.lsp.util.apply_text_edits(answer.result, buffer, "utf-16") end
table.insert(lines, "code " .. tostring(answer.failure and answer.failure.code))
if not check("the line typed kept", vim.api.nvim_buf_get_lines(buffer, 0, 1, false)[1] == "// new") then return end

-- Asked again, on the text as it is now, the answer is the command line's format of it.
local tarvex = server:gsub("tarvex%-server$", "tarvex")
local expected = vim.fn.system({ tarvex, "--stdin-filename", project .. "/rtl/r.sv", "-" }, buffer_text())
vim.lsp.buf.formatting_sync(nil, 30000)
if not check("the buffer formatted as the command line does", buffer_text() == expected) then return end

vim.lsp.stop_client(client)
vim.wait(30000, function() return vim.lsp.get_client_by_id(client) == nil end, 10)
finish(true)
