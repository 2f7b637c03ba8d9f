-- Neovim as the server's client: opens $VELTOMA_INPUT, starts $VELTOMA_LSP on it as the
-- editor's configuration would, types into it, and writes what the editor then holds (the
-- diagnostics, the code lens and the buffer's text) to $VELTOMA_OUTPUT as JSON.
local lsp_path = os.getenv('VELTOMA_LSP')
local input = os.getenv('VELTOMA_INPUT')
local output = os.getenv('VELTOMA_OUTPUT')
vim.o.fileencodings = 'utf-8'

local function fail(message)
  io.stderr:write('nvim_client: ' .. message .. '\n')
  vim.cmd('cquit 1')
end

vim.cmd('edit ' .. vim.fn.fnameescape(input))
local buf = vim.api.nvim_get_current_buf()

local published = 0
local handler = vim.lsp.handlers['textDocument/publishDiagnostics']
local client = vim.lsp.start_client({
  cmd = { lsp_path },
  name = 'veltoma',
  root_dir = vim.fn.fnamemodify(input, ':h'),
  init_options = { formats = { 'genko', '30x40' } },
  flags = { debounce_text_changes = 20 },
  handlers = {
    ['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
      handler(err, result, ctx, config)
      published = published + 1
    end,
  },
})
if not client then fail('the server did not start') end
vim.lsp.buf_attach_client(buf, client)

if not vim.wait(10000, function() return published > 0 end, 20) then
  fail('no diagnostics after opening')
end

-- Typing: a lone 」 at the end of the first line, then a last line with 𠮷, which is two UTF-16
-- units, before a lone 「.
local before = published
vim.api.nvim_win_set_cursor(0, { 1, 0 })
vim.cmd('normal! A」')
vim.cmd('normal! Go𠮷野「')
if not vim.wait(10000, function() return published >= before + 1 end, 20) then
  fail('no diagnostics after typing')
end
-- The last change may still be on its way: wait until the server is quiet for a moment.
local last = -1
vim.wait(3000, function()
  if published == last then return true end
  last = published
  return false
end, 300)

vim.lsp.codelens.refresh()
if not vim.wait(10000, function() return #vim.lsp.codelens.get(buf) > 0 end, 20) then
  fail('no code lens')
end

local diagnostics = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  local lsp_data = d.user_data and d.user_data.lsp or {}
  table.insert(diagnostics, {
    lnum = d.lnum, col = d.col, end_lnum = d.end_lnum, end_col = d.end_col,
    severity = d.severity, message = d.message, source = d.source,
    code = d.code or lsp_data.code,
  })
end
local lenses = {}
for _, lens in ipairs(vim.lsp.codelens.get(buf)) do
  table.insert(lenses, { line = lens.range.start.line, title = lens.command and lens.command.title })
end
local lines = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
local file = io.open(output, 'w')
file:write(vim.fn.json_encode({ diagnostics = diagnostics, lenses = lenses,
                                text = table.concat(lines, '\n') .. '\n' }))
file:close()
vim.lsp.stop_client(client)
vim.wait(2000, function() return vim.lsp.get_client_by_id(client) == nil end, 20)
vim.cmd('qall!')
