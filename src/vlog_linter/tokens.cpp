#include "vlog_linter/tokens.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "vlog_parser/defines.hpp"

namespace vlog_linter {

std::size_t token_at(const LintContext& context, std::uint32_t offset) {
  const TokenList& tokens = context.tokens();
  return std::ranges::lower_bound(tokens, offset, {}, [](const Token& token) { return token.start(); }) -
         tokens.begin();
}

const Token& first_token(const LintContext& context, TextRange range) {
  std::size_t index = token_at(context, range.start);
  base::ensure(index < context.tokens().size(), "a syntax node has no token");
  while (context.tokens()[index].is(TokenKind::Attribute)) ++index;
  return context.tokens()[index];
}

const Token* token_before(const LintContext& context, std::uint32_t offset) {
  const std::size_t index = token_at(context, offset);
  return index == 0 ? nullptr : &context.tokens()[index - 1];
}

TextRange header_range(const LintContext& context, TextRange construct, const ast::Expr& condition) {
  const std::size_t next = token_at(context, condition.range.end);
  const bool closed = next < context.tokens().size() && context.tokens()[next].is(Sym::RParen);
  return {construct.start,
          std::max(construct.start, closed ? context.tokens().end_of(context.tokens()[next]) : condition.range.end)};
}

std::span<const Token> tokens_in(const LintContext& context, TextRange range) {
  const std::size_t first = token_at(context, range.start);
  return std::span(context.tokens().begin(), context.tokens().end())
      .subspan(first, token_at(context, range.end) - first);
}

bool spaced_before(std::string_view text, std::uint32_t offset) {
  return offset == 0 || base::is_space(text[offset - 1]);
}

bool spaced_after(std::string_view text, std::uint32_t offset) {
  return offset >= text.size() || base::is_space(text[offset]);
}

bool overlaps_comment(const LintContext& context, TextRange range) {
  const auto comments = context.comments();
  const auto next =
      std::ranges::upper_bound(comments, range.start, {}, [](const Comment* comment) { return comment->range.end; });
  return next != comments.end() && (*next)->range.overlaps(range);
}

bool overlaps_string(const LintContext& context, TextRange range) {
  const auto strings = context.string_ranges();
  const auto next = std::ranges::upper_bound(strings, range.start, {}, &TextRange::end);
  return next != strings.end() && next->overlaps(range);
}

bool conditional_between(const LintContext& context, std::uint32_t one, std::uint32_t other) {
  const auto conditionals = context.conditionals();
  const auto next = std::ranges::upper_bound(conditionals, std::min(one, other));
  return next != conditionals.end() && *next < std::max(one, other);
}

namespace preproc {

std::string_view macro_name(const TokenList& tokens, const Token& token) {
  if (!token.is_macro()) return {};
  const std::string_view rest = tokens.text(token).substr(1);
  return {rest.begin(), std::ranges::find_if_not(rest, base::is_word_char)};
}

std::string_view directive_word(const TokenList& tokens, const Token& token) {
  return token.is(TokenKind::Directive) ? vlog_parser::directive_word(tokens.text(token)) : std::string_view{};
}

bool is_include(const ast::Directive& directive) {
  return vlog_parser::directive_word(directive.text.text) == "include";
}

}  // namespace preproc
}  // namespace vlog_linter
