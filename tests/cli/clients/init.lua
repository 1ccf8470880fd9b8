-- tarvex-server for Verilog and SystemVerilog buffers, one server per project: the project is the nearest folder
-- above the file that holds a tarvex.toml, else the folder Neovim was started in.
local servers = {}
vim.api.nvim_create_autocmd("FileType", {
  pattern = { "verilog", "systemverilog" },
  callback = function(event)
    local folder = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(event.buf), ":p:h")
    local marker = vim.fn.findfile("tarvex.toml", folder .. ";")
    local root = marker ~= "" and vim.fn.fnamemodify(marker, ":p:h") or vim.fn.getcwd()
    servers[root] = servers[root] or vim.lsp.start_client({
      name = "tarvex",
      cmd = { "tarvex-server", "--stdio" },
      root_dir = root,
    })
    vim.lsp.buf_attach_client(event.buf, servers[root])
  end,
})
