#include "vlog_refactor/check/opaque.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/check/depth.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::check {

namespace ast = vlog_parser::ast;

namespace {

// Verbatim text stands in any body: a module's, an interface's or a program's, and in the generate blocks in them.
void verbatim_ranges(const ast::Item& item, int depth, std::vector<vlog_parser::TextRange>& found) {
  if (depth > MaxDepth) return;
  if (const auto* verbatim = item.get_if<ast::Verbatim>()) return found.push_back(verbatim->text.range);
  ast::for_each_child_item(item, [&](const ast::Item& child) { verbatim_ranges(child, depth + 1, found); });
}

bool inside_any(std::span<const vlog_parser::TextRange> ranges, vlog_parser::TextRange range) {
  return std::ranges::any_of(ranges,
                             [&](vlog_parser::TextRange r) { return r.start <= range.start && range.end <= r.end; });
}

// The identifiers of one argument: not the numbers or nested macro names, nor the base and digits of `8'hff`, nor
// what strings hold.
void words_of(std::string_view text, std::uint32_t start, std::vector<OpaqueWord>& found) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '`' || c == '\'' || base::is_digit(c) || c == '$') {
      ++at;
      while (at < text.size() && base::is_word_char(text[at])) ++at;
    } else if (c == '"') {
      at = rename::skip_string(text, at + 1);
    } else if (base::is_word_char(c)) {
      const std::size_t begin = at;
      while (at < text.size() && base::is_word_char(text[at])) ++at;
      found.push_back({text.substr(begin, at - begin), start + static_cast<std::uint32_t>(begin)});
    } else {
      ++at;
    }
  }
}

// The identifiers of a macro use's argument text: `q` and `d` of "`FF(q, d)".
void argument_words(std::string_view text, std::uint32_t start, std::vector<OpaqueWord>& found) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return;
  const rename::Arguments arguments = rename::split_arguments(text.substr(open + 1));
  for (std::size_t k = 0; k < arguments.texts.size(); ++k) {
    words_of(arguments.texts[k], start + static_cast<std::uint32_t>(open + 1) + arguments.starts[k], found);
  }
}

}  // namespace

std::vector<OpaqueWord> opaque_words(const vlog_parser::TokenList& tokens, const ast::SourceFile& file,
                                     std::span<const vlog_parser::TextRange> within) {
  std::vector<vlog_parser::TextRange> verbatim;
  for (const ast::Item& item : file.items) verbatim_ranges(item, 0, verbatim);
  std::vector<OpaqueWord> found;
  for (const vlog_parser::Token& token : tokens) {
    if (!inside_any(within, tokens.range_of(token))) continue;
    if (token.has_macro_args()) {
      argument_words(tokens.text(token), token.start(), found);
    } else if (token.is(vlog_parser::TokenKind::Ident) && !token.is_macro() &&
               inside_any(verbatim, tokens.range_of(token))) {
      found.push_back({tokens.text(token), token.start()});
    }
  }
  return found;
}

}  // namespace vlog_refactor::check
