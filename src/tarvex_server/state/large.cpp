#include "tarvex_server/state/large.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"

namespace tarvex_server::state::large {
namespace {

constexpr std::array<std::string_view, 22> DeclarationKeywords = {
    "reg",      "bit",       "int",       "wire",      "real",       "task",       "class",   "input",
    "inout",    "logic",     "module",    "output",    "genvar",     "package",    "program", "integer",
    "function", "interface", "primitive", "parameter", "localparam", "macromodule"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The run of identifier bytes that ends where only blanks separate it from `at`.
std::string_view word_before(std::string_view text, std::size_t at) {
  while (at > 0 && is_blank(text[at - 1])) --at;
  std::size_t start = at;
  while (start > 0 && base::is_word_char(text[start - 1])) --start;
  return text.substr(start, at - start);
}

}  // namespace

std::optional<TextRange> identifier_at(std::string_view text, std::uint32_t offset) {
  const std::size_t at = std::min<std::size_t>(offset, text.size());
  std::size_t start = at, end = at;
  while (start > 0 && base::is_word_char(text[start - 1])) --start;
  while (end < text.size() && base::is_word_char(text[end])) ++end;
  if (start == end) return std::nullopt;
  return TextRange{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

std::optional<TextRange> definition(std::string_view text, std::uint32_t offset) {
  const std::optional<TextRange> word = identifier_at(text, offset);
  if (!word) return std::nullopt;
  const std::string_view name = text.substr(word->start, word->end - word->start);
  std::optional<TextRange> found;
  for_each_occurrence(text, name, [&](TextRange range) {
    const std::string_view before = word_before(text, range.start);
    if (std::ranges::find(DeclarationKeywords, before) == DeclarationKeywords.end()) return true;
    found = range;
    return false;
  });
  return found;
}

std::vector<TextRange> references(std::string_view text, std::string_view word, std::optional<TextRange> excluded,
                                  std::size_t limit) {
  std::vector<TextRange> ranges;
  for_each_occurrence(text, word, [&](TextRange range) {
    if (excluded && range == *excluded) return true;
    ranges.push_back(range);
    return ranges.size() < limit;
  });
  return ranges;
}

}  // namespace tarvex_server::state::large
