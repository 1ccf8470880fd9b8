#include "vlog_refactor/check/opaque.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace vlog_refactor::check {

namespace ast = vlog_parser::ast;

namespace {

constexpr int MaxDepth = 512;

void verbatim_ranges(ast::List<ast::Item> items, int depth, std::vector<vlog_parser::TextRange>& found) {
  if (depth > MaxDepth) return;
  for (const ast::Item& item : items) {
    if (const auto* verbatim = item.get_if<ast::Verbatim>()) {
      found.push_back(verbatim->text.range);
    } else if (const auto* module = item.get_if<ast::ModuleDecl>()) {
      verbatim_ranges(module->items, depth + 1, found);
    }
  }
}

bool inside_any(std::span<const vlog_parser::TextRange> ranges, vlog_parser::TextRange range) {
  return std::ranges::any_of(ranges,
                             [&](vlog_parser::TextRange r) { return r.start <= range.start && range.end <= r.end; });
}

// The identifiers of a macro use's argument text: `q` and `d` of "`FF(q, d)", not the numbers or nested macro
// names, nor the base and digits of `8'hff`.
void argument_words(std::string_view text, std::uint32_t start, std::vector<OpaqueWord>& found) {
  std::size_t at = text.find('(');
  if (at == std::string_view::npos) return;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '`' || c == '\'' || base::is_digit(c) || c == '$') {
      ++at;
      while (at < text.size() && base::is_word_char(text[at])) ++at;
    } else if (c == '"') {
      ++at;
      while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
      ++at;
    } else if (base::is_word_char(c)) {
      const std::size_t begin = at;
      while (at < text.size() && base::is_word_char(text[at])) ++at;
      found.push_back({text.substr(begin, at - begin), start + static_cast<std::uint32_t>(begin)});
    } else {
      ++at;
    }
  }
}

}  // namespace

std::vector<OpaqueWord> opaque_words(const vlog_parser::TokenList& tokens, const ast::SourceFile& file,
                                     std::span<const vlog_parser::TextRange> within) {
  std::vector<vlog_parser::TextRange> verbatim;
  verbatim_ranges(file.items, 0, verbatim);
  std::vector<OpaqueWord> found;
  for (const vlog_parser::Token& token : tokens) {
    if (!inside_any(within, token.range)) continue;
    if (token.has_macro_args()) {
      argument_words(token.text(), token.range.start, found);
    } else if (token.is(vlog_parser::TokenKind::Ident) && !token.is_macro() && inside_any(verbatim, token.range)) {
      found.push_back({token.text(), token.range.start});
    }
  }
  return found;
}

}  // namespace vlog_refactor::check
