// Answers for a buffer too large to analyse, by plain text search.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "vlog_parser/span.hpp"

namespace tarvex_server::state::large {

using vlog_parser::TextRange;

// The identifier that touches the offset, on either side.
std::optional<TextRange> identifier_at(std::string_view text, std::uint32_t offset);
// The first whole-word occurrence of the identifier at the offset that a declaration keyword directly precedes.
std::optional<TextRange> definition(std::string_view text, std::uint32_t offset);
// The whole-word occurrences, in text order, at most `limit` of them, without `excluded`.
std::vector<TextRange> references(std::string_view text, std::string_view word, std::optional<TextRange> excluded,
                                  std::size_t limit);

// Calls `visit` with each whole-word occurrence in text order until it returns false.
template <class Visit>
void for_each_occurrence(std::string_view text, std::string_view word, Visit visit);

template <class Visit>
void for_each_occurrence(std::string_view text, std::string_view word, Visit visit) {
  if (word.empty()) return;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
    const bool before = at > 0 && base::is_word_char(text[at - 1]);
    const bool after = at + word.size() < text.size() && base::is_word_char(text[at + word.size()]);
    if (before || after) continue;
    const TextRange range{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + word.size())};
    if (!visit(range)) return;
  }
}

}  // namespace tarvex_server::state::large
