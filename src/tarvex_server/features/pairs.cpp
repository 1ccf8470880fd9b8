#include "tarvex_server/features/pairs.hpp"

#include <algorithm>

namespace tarvex_server::features::pairs {

std::optional<std::array<Highlight, 2>> highlights(const state::Document& document, std::uint32_t offset) {
  const auto holds = [offset](vlog_parser::TextRange range) { return range.start <= offset && offset <= range.end; };
  const auto at = [&](std::uint32_t byte) { return document.line_index.utf16_position(document.text(), byte); };
  for (const Pair& pair : document.keyword_pairs().pairs) {
    if (holds(pair.open) || holds(pair.close))
      return std::array{Highlight{at(pair.open.start), at(pair.open.end)},
                        Highlight{at(pair.close.start), at(pair.close.end)}};
  }
  return std::nullopt;
}

ScopePairs scope_pairs(const state::Document& document) {
  const auto range = [&](vlog_parser::TextRange bytes) {
    return ScopePairs::Range{document.line_index.utf16_position(document.text(), bytes.start),
                             document.line_index.utf16_position(document.text(), bytes.end)};
  };
  const auto is_block_word = [](std::string_view word) { return word == "begin" || word == "fork"; };
  const ScopeAnalysis& analysis = document.keyword_pairs();
  ScopePairs answer;
  for (const Pair& pair : analysis.pairs) {
    if (is_block_word(pair.opener)) answer.pairs.push_back({range(pair.open), range(pair.close), pair.depth});
  }
  std::vector<vlog_parser::TextRange> unmatched;
  for (const Unmatched& entry : analysis.open_openers) {
    if (is_block_word(entry.keyword)) unmatched.push_back(entry.range);
  }
  for (const Unmatched& entry : analysis.stray_closers) {
    if (is_block_word(entry.counterpart)) unmatched.push_back(entry.range);
  }
  std::ranges::stable_sort(unmatched, {}, &vlog_parser::TextRange::start);
  for (const vlog_parser::TextRange bytes : unmatched) answer.unmatched.push_back(range(bytes));
  return answer;
}

}  // namespace tarvex_server::features::pairs
