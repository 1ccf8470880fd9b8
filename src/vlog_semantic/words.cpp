#include "vlog_semantic/words.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/flat_map.hpp"

namespace vlog_semantic::words {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

// A string that is not closed ends with its line.
std::size_t string_end(std::string_view text, std::size_t quote) {
  std::size_t offset = quote + 1;
  while (offset < text.size() && text[offset] != '"' && text[offset] != '\n') offset += text[offset] == '\\' ? 2 : 1;
  return offset + 1;
}

enum class Names : std::uint8_t { Skipped, Taken };

std::vector<std::string_view> sorted_words(const vlog_parser::TokenList& tokens, Names names) {
  // Most words are repeats, so they are dropped before the sort.
  base::FlatSet<std::string_view> distinct;
  for (const Token& token : tokens) {
    if (holds_raw_words(token)) {
      for_each_raw_word(token.text(), [&](RawWord word) { distinct.insert(word.text); });
    } else if (names == Names::Taken && (token.is(TokenKind::Ident) || token.is(TokenKind::SystemIdent))) {
      distinct.insert(token.text());
    }
  }
  std::vector<std::string_view> words;
  words.reserve(distinct.size());
  for (const auto& entry : distinct) words.push_back(entry.key);
  std::ranges::sort(words);
  return words;
}

}  // namespace

void for_each_raw_word(std::string_view text, base::FunctionRef<void(RawWord)> callback) {
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const char before = start > 0 ? text[start - 1] : ' ';
    if (base::is_word_char(text[start])) {
      while (offset < text.size() && base::is_word_char(text[offset])) ++offset;
      if (base::is_digit(text[start]) || before == '\'') continue;
      callback({.offset = static_cast<std::uint32_t>(start), .text = text.substr(start, offset - start)});
    } else {
      // Between the quotes of a macro's `" ... `" its arguments are still replaced.
      offset = text[start] == '"' && before != '`' ? string_end(text, start) : start + 1;
    }
  }
}

std::vector<RawWord> raw_words(std::string_view text) {
  std::vector<RawWord> words;
  for_each_raw_word(text, [&](RawWord word) { words.push_back(word); });
  return words;
}

std::vector<std::string_view> harvest_raw(const vlog_parser::TokenList& tokens) {
  return sorted_words(tokens, Names::Skipped);
}
std::vector<std::string_view> harvest(const vlog_parser::TokenList& tokens) {
  return sorted_words(tokens, Names::Taken);
}

}  // namespace vlog_semantic::words
