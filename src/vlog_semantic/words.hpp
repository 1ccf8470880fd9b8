// The words that a file mentions, also in the text that is never parsed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_semantic::words {

struct RawWord {
  std::uint32_t offset = 0;  // in the text that was searched
  std::string_view text;
};

// The identifier-like runs of a text, in order: not those that start with a digit, follow a `'` or lie in a
// string literal. Comments are not skipped, and the word after a backtick counts.
void for_each_raw_word(std::string_view text, base::FunctionRef<void(RawWord)> callback);
std::vector<RawWord> raw_words(std::string_view text);

// A directive, an attribute or a macro use: one token that may hold many names.
inline bool holds_raw_words(const vlog_parser::Token& token) {
  return token.is(vlog_parser::TokenKind::Directive) || token.is(vlog_parser::TokenKind::Attribute) || token.is_macro();
}

// Both lists are ascending by bytes, without repeats, and are views into the tokens' text.

// The raw words of all directives, attributes and macro uses.
std::vector<std::string_view> harvest_raw(const vlog_parser::TokenList& tokens);
// The same from a shorter list of the tokens that holds each one with raw words.
std::vector<std::string_view> harvest_raw(const vlog_parser::TokenList& tokens,
                                          std::span<const vlog_parser::Token* const> among);
// Those, and every other identifier and system identifier.
std::vector<std::string_view> harvest(const vlog_parser::TokenList& tokens);

// Those of `harvest`, each with its `base::FlatSet<std::string_view>::hash_of`, for a caller that counts them in
// maps of that kind: the harvest hashes each word anyway.
struct HashedWords {
  std::vector<std::string_view> sorted;
  std::vector<std::uint32_t> hashes;  // of each word of `sorted`
};
HashedWords harvest_hashed(const vlog_parser::TokenList& tokens);

}  // namespace vlog_semantic::words
