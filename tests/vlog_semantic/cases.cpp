#include "tests/vlog_semantic/cases.hpp"

#include <fmt/core.h>

namespace cases {

const vlog_parser::Token* occurrence(const vlog_parser::TokenList& tokens, std::string_view word, int nth) {
  for (const vlog_parser::Token& token : tokens) {
    if (token.is(vlog_parser::TokenKind::Ident) && tokens.text(token) == word && --nth == 0) return &token;
  }
  return nullptr;
}

std::string meaning(const inspect_semantics::Analysis& analysis, std::string_view word, int nth) {
  const vlog_parser::Token* token = occurrence(analysis.tokens, word, nth);
  if (!token) return "no such occurrence";
  const vlog_semantic::Semantics& model = analysis.model;
  if (const auto symbol = model.symbol_at(token->start())) {
    if (model.symbols[*symbol].name_range.start == token->start()) {
      return fmt::format("declared {}", word_of(model.symbols[*symbol].kind));
    }
  }
  const vlog_semantic::Reference* reference = model.reference_at(token->start());
  if (!reference || reference->range.start != token->start()) return "none";
  return inspect_semantics::describe(model, *reference);
}

}  // namespace cases
