#include "vlog_semantic/words.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "base/ascii.hpp"
#include "base/bytes.hpp"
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

// The first eight bytes, the first the highest, and zero for those beyond the end: two heads that differ are in the
// order of their texts.
std::uint64_t head_of(std::string_view word) {
  if (word.size() >= 8) {
    const auto head = base::load<std::uint64_t>(word.data());
    return std::endian::native == std::endian::little ? std::byteswap(head) : head;
  }
  std::uint64_t head = 0;
  for (const char c : word) head = head << 8 | static_cast<unsigned char>(c);
  return word.empty() ? 0 : head << 8 * (8 - word.size());
}

// A word as the sort sees it.
struct Keyed {
  std::uint64_t head;  // `head_of` the word
  std::string_view word;
  std::uint32_t hash;  // its `TextSet::hash_of`
};

using TextSet = base::FlatSet<std::string_view>;

constexpr unsigned kind_bit(TokenKind kind) { return 1u << static_cast<unsigned>(kind); }
// The kinds of the tokens with words in them: a macro use is an identifier.
constexpr unsigned MayHoldWords = kind_bit(TokenKind::Ident) | kind_bit(TokenKind::SystemIdent) |
                                  kind_bit(TokenKind::Directive) | kind_bit(TokenKind::Attribute);

// The distinct words that `each_word` hands to the callback it is given, sorted.
template <class EachWord>
std::vector<Keyed> sorted_words(EachWord each_word) {
  // Most words are repeats, so they are dropped before the sort. Each is hashed once, and keeps its hash.
  base::FlatMap<std::string_view, std::uint32_t> distinct;
  each_word([&](std::string_view word) {
    const std::uint32_t hash = TextSet::hash_of(word);
    distinct.at(word, hash) = hash;
  });
  // Most words differ within their first eight bytes, which compare as one number; only equal heads compare as texts.
  std::vector<Keyed> keyed;
  keyed.reserve(distinct.size());
  for (const auto& [word, hash] : distinct) keyed.push_back({head_of(word), word, hash});
  std::ranges::sort(keyed, [](const Keyed& left, const Keyed& right) {
    return left.head != right.head ? left.head < right.head : left.word < right.word;
  });
  return keyed;
}

std::vector<Keyed> sorted_words(const vlog_parser::TokenList& tokens, Names names) {
  return sorted_words([&](const auto& add) {
    for (const Token& token : tokens) {
      // Most tokens are keywords, symbols and numbers, which one test passes over.
      if (!(MayHoldWords >> static_cast<unsigned>(token.kind()) & 1)) continue;
      if (holds_raw_words(token)) {
        for_each_raw_word(tokens.text(token), [&](RawWord word) { add(word.text); });
      } else if (names == Names::Taken && (token.is(TokenKind::Ident) || token.is(TokenKind::SystemIdent))) {
        add(tokens.text(token));
      }
    }
  });
}

std::vector<std::string_view> words_of(const std::vector<Keyed>& keyed) {
  std::vector<std::string_view> words;
  words.reserve(keyed.size());
  for (const Keyed& each : keyed) words.push_back(each.word);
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
  return words_of(sorted_words(tokens, Names::Skipped));
}
std::vector<std::string_view> harvest_raw(const vlog_parser::TokenList& tokens,
                                          std::span<const vlog_parser::Token* const> among) {
  return words_of(sorted_words([&](const auto& add) {
    for (const Token* token : among) {
      if (holds_raw_words(*token)) for_each_raw_word(tokens.text(*token), [&](RawWord word) { add(word.text); });
    }
  }));
}
std::vector<std::string_view> harvest(const vlog_parser::TokenList& tokens) {
  return words_of(sorted_words(tokens, Names::Taken));
}

HashedWords harvest_hashed(const vlog_parser::TokenList& tokens) {
  const std::vector<Keyed> keyed = sorted_words(tokens, Names::Taken);
  HashedWords hashed{.sorted = words_of(keyed), .hashes = {}};
  hashed.hashes.reserve(keyed.size());
  for (const Keyed& each : keyed) hashed.hashes.push_back(each.hash);
  return hashed;
}

}  // namespace vlog_semantic::words
