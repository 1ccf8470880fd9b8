#include "tests/vlog_semantic/cases.hpp"

#include <fmt/core.h>

namespace cases {

std::string meaning(const inspect_semantics::Analysis& analysis, std::string_view word, int nth) {
  for (const vlog_parser::Token& token : analysis.tokens) {
    if (!token.is(vlog_parser::TokenKind::Ident) || token.text() != word || --nth > 0) continue;
    const vlog_semantic::Semantics& model = analysis.model;
    if (const auto symbol = model.symbol_at(token.range.start)) {
      if (model.symbols[*symbol].name_range.start == token.range.start) {
        return fmt::format("declared {}", word_of(model.symbols[*symbol].kind));
      }
    }
    const vlog_semantic::Reference* reference = model.reference_at(token.range.start);
    if (!reference || reference->range.start != token.range.start) return "none";
    return inspect_semantics::describe(model, *reference);
  }
  return "no such occurrence";
}

}  // namespace cases
