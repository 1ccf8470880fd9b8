// From the tree back to tokens and comments, and what a rule reads out of one token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vlog_linter/context.hpp"

namespace vlog_linter {

// The index of the first token that starts at or after the offset.
std::size_t token_at(const LintContext& context, std::uint32_t offset);
// The first token of an item or statement, whose range begins at its attributes.
const Token& first_token(const LintContext& context, TextRange range);
// The last token that starts before the offset, or null.
const Token* token_before(const LintContext& context, std::uint32_t offset);

// From the start of an `if` or `case` through the parenthesis that closes its condition or selector.
TextRange header_range(const LintContext& context, TextRange construct, const ast::Expr& condition);

// The tokens that start inside the range.
std::span<const Token> tokens_in(const LintContext& context, TextRange range);

// Whether an edit at the offset has white space, or the end of the text, on that side already. Where it has not,
// the words that a fix writes there would join those of the source: `else` and `y` become `elsey`.
bool spaced_before(std::string_view text, std::uint32_t offset);
bool spaced_after(std::string_view text, std::uint32_t offset);

bool overlaps_comment(const LintContext& context, TextRange range);
bool overlaps_string(const LintContext& context, TextRange range);
// Whether the two offsets, in either order, may lie in rival branches of an `ifdef`.
bool conditional_between(const LintContext& context, std::uint32_t one, std::uint32_t other);

namespace preproc {

// Both without the backtick and what follows the word; empty for any other kind of token.
std::string_view macro_name(const TokenList& tokens, const Token& token);
std::string_view directive_word(const TokenList& tokens, const Token& token);

// Whether the text of a directive is an `include`.
bool is_include(const ast::Directive& directive);

}  // namespace preproc
}  // namespace vlog_linter
