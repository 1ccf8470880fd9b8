#include "tarvex_server/features/format.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_settings/formatter_config.hpp"
#include "vlog_formatter/selection.hpp"

namespace tarvex_server::features::format {
namespace {

std::uint32_t next_line(std::uint32_t line) {
  return line == std::numeric_limits<std::uint32_t>::max() ? line : line + 1;
}

vlog_formatter::LineRange lines_of(const EditorRange& range) {
  const std::uint32_t first = next_line(range.start.line);
  const bool ends_at_line_start = range.end.character == 0 && range.end.line > range.start.line;
  const std::uint32_t last = ends_at_line_start ? range.end.line : next_line(range.end.line);
  return {first, std::max(first, last)};
}

// The start of the line that holds `end`: after the last line break before it, or 0 when there is none.
std::size_t line_start_before(std::string_view text, std::size_t end) {
  const std::size_t feed = text.substr(0, end).rfind('\n');
  return feed == std::string_view::npos ? 0 : feed + 1;
}

}  // namespace

Discovered discover(const std::optional<base::Path>& path) {
  if (!path) return {};
  tarvex_core::Discovery discovery;
  base::Result<tarvex_core::SharedConfig> found = discovery.for_file(*path);
  if (!found) return {.problem = std::move(found).error()};
  return {.config = **found};
}

Settings settings_for(const std::optional<base::Path>& path, const tarvex_core::FormatSettings& client,
                      EditorOptions editor) {
  Discovered project = discover(path);
  const std::optional<std::size_t> tab_size =
      editor.insert_spaces ? std::optional<std::size_t>(editor.tab_size) : std::nullopt;
  return {.config = tarvex_settings::formatter_config(project.config, client, tab_size),
          .problem = std::move(project.problem)};
}

std::optional<TextEdit> whole_document_edit(const state::Document& document, std::string new_text) {
  const std::string_view text = document.text();
  if (new_text == text) return std::nullopt;
  const auto end = static_cast<std::uint32_t>(text.size());
  return TextEdit{.range = {{0, 0}, document.line_index.utf16_position(text, end)}, .new_text = std::move(new_text)};
}

std::optional<TextEdit> changed_text_edit(const state::Document& document, std::string_view new_text) {
  const std::string_view text = document.text();
  if (new_text == text) return std::nullopt;
  const auto differs = std::ranges::mismatch(text, new_text);
  const std::size_t head = line_start_before(text, static_cast<std::size_t>(differs.in1 - text.begin()));
  // The end that both share, never reaching back into the lines before the change, nor into a character. An editor
  // keeps a caret that stands after the edit where it was in that text, as after the `;` just typed.
  const std::size_t room = std::min(text.size(), new_text.size()) - head;
  std::size_t tail = 0;
  while (tail < room && text[text.size() - tail - 1] == new_text[new_text.size() - tail - 1]) ++tail;
  while (!base::is_char_boundary(text, text.size() - tail)) --tail;

  const auto at = [&](std::size_t offset) {
    return document.line_index.utf16_position(text, static_cast<std::uint32_t>(offset));
  };
  return TextEdit{.range = {at(head), at(text.size() - tail)},
                  .new_text = std::string(new_text.substr(head, new_text.size() - tail - head))};
}

std::vector<vlog_formatter::LineRange> covered_lines(std::span<const EditorRange> ranges) {
  std::vector<vlog_formatter::LineRange> lines;
  lines.reserve(ranges.size());
  for (const EditorRange& range : ranges) lines.push_back(lines_of(range));
  return vlog_formatter::range::merged(lines);
}

Outcome ranges_formatting(const state::Document& document, const vlog_formatter::Config& config,
                          std::span<const EditorRange> ranges) {
  if (ranges.empty()) return {};
  vlog_formatter::Formatted formatted =
      vlog_formatter::format_selection(document.text(), config, covered_lines(ranges));
  if (!formatted) return {.failure = formatted.error().to_string()};
  return {.edit = changed_text_edit(document, *formatted)};
}

}  // namespace tarvex_server::features::format
