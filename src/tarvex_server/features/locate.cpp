#include "tarvex_server/features/locate.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::uint32_t caret::symbol_offset(std::string_view text, std::uint32_t caret) {
  if (caret == 0 || caret > text.size()) return caret;
  if (caret < text.size() && is_identifier_byte(text[caret])) return caret;
  if (is_identifier_byte(text[caret - 1])) return caret - 1;
  if (caret < text.size() && !is_blank(text[caret])) return caret;
  std::uint32_t run = caret;
  while (run > 0 && !is_blank(text[run - 1])) --run;
  if (caret - run < 2) return caret;
  return text[run] == '\\' ? caret - 1 : caret;
}

std::optional<std::uint32_t> locate::line_number(const state::Workspace& workspace, const base::Path& path,
                                                 std::uint32_t offset) {
  const auto count = [offset](std::string_view text, const vlog_parser::LineIndex& lines) {
    const std::uint32_t clamped = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
    const auto starts = lines.line_starts();
    return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin());
  };
  if (const auto open = workspace.open_document_for_path(path))
    return count(open->document->text(), open->document->line_index);
  const state::SharedView view = workspace.file_view(path);
  if (!view) return std::nullopt;
  return count(view->text, view->line_index);
}

std::string locate::display_name(const base::Path& path) {
  const std::string& bytes = path.bytes();
  const bool ends_in_separator =
      !bytes.empty() && (bytes.back() == '/' || (path.flavor() == base::Flavor::Windows && bytes.back() == '\\'));
  const std::optional<std::string_view> name = path.file_name();
  if (ends_in_separator || !name || !base::is_valid_utf8(*name)) return "?";
  return std::string(*name);
}

std::optional<std::string> locate::uri_of(const base::Path& path) {
  std::optional<protocol::Uri> uri = protocol::uri::path_to_uri(path);
  if (!uri) return std::nullopt;
  return uri->text();
}

std::optional<Location> locate::location(const state::Workspace& workspace, const base::Path& path, std::uint32_t start,
                                         std::uint32_t end) {
  std::optional<std::string> uri = uri_of(path);
  if (!uri) return std::nullopt;
  if (const auto open = workspace.open_document_for_path(path)) {
    const state::Document& document = *open->document;
    return Location{std::move(*uri), document.line_index.utf16_position(document.text(), start),
                    document.line_index.utf16_position(document.text(), end)};
  }
  const state::SharedView view = workspace.file_view(path);
  if (!view) return std::nullopt;
  // A file read from disk may begin with a byte order mark, which the editor does not count.
  return Location{std::move(*uri), vlog_semantic::workspace::editor_position(view->line_index, view->text, start),
                  vlog_semantic::workspace::editor_position(view->line_index, view->text, end)};
}

}  // namespace tarvex_server::features
