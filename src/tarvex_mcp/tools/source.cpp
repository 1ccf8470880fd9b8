#include "tarvex_mcp/tools/source.hpp"

#include <algorithm>

#include "base/os/files.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/paths.hpp"

namespace tarvex_mcp::tools::source {
namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

}  // namespace

std::uint32_t Text::line_of(std::uint32_t offset) const {
  const std::span<const std::uint32_t> starts = line_index.line_starts();
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, text.size());
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin());
}

const Text* Texts::get(const base::Path& path) {
  auto found = entries_.find(path);
  if (found == entries_.end()) {
    std::optional<Text> entry;
    if (base::Result<std::string> text = base::os::read_text(path)) {
      vlog_parser::LineIndex line_index(*text);
      entry = Text{.text = std::move(*text), .line_index = std::move(line_index)};
    }
    found = entries_.emplace(path, std::move(entry)).first;
  }
  return found->second ? &*found->second : nullptr;
}

std::optional<Site> checked_site(std::span<const base::Path> roots, Texts& texts, const base::Path& path,
                                 std::uint32_t start, std::uint32_t end, std::uint32_t offset,
                                 std::string_view spelling) {
  const Text* text = texts.get(path);
  if (text == nullptr || end < start || end > text->text.size()) return std::nullopt;
  if (!base::is_char_boundary(text->text, start) || !base::is_char_boundary(text->text, end)) return std::nullopt;
  if (std::string_view(text->text).substr(start, end - start) != spelling) return std::nullopt;
  return Site{.file = project::relative(roots, path), .line = text->line_of(offset)};
}

std::optional<std::size_t> word_in(std::string_view text, std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
    const std::size_t after = at + word.size();
    const bool bounded_before = at == 0 || !is_word_char(text[at - 1]);
    const bool bounded_after = word.front() == '\\' || after == text.size() || !is_word_char(text[after]);
    if (bounded_before && bounded_after) return at;
  }
  return std::nullopt;
}

}  // namespace tarvex_mcp::tools::source
