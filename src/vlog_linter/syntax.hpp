// The parser's names as the linter spells them, and what it asks of a name.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "vlog_parser/ast.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_linter {

namespace ast = vlog_parser::ast;
using vlog_parser::Comment;
using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::TextRange;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_parser::TokenList;

// A macro use is an identifier token, so it can stand wherever a name can. Nobody knows what it will spell.
constexpr bool is_macro_name(std::string_view name) { return name.starts_with('`'); }
constexpr bool is_escaped(std::string_view name) { return name.starts_with('\\'); }

// An escaped name ends only at white space, so what is written right after one needs this in front: `\d)` would be
// one identifier.
constexpr std::string_view gap_after(std::string_view name) { return is_escaped(name) ? " " : ""; }

// `\a` and `a` are one identifier.
constexpr std::string_view unescaped(std::string_view name) { return name.substr(is_escaped(name) ? 1 : 0); }
constexpr bool same_name(std::string_view a, std::string_view b) { return unescaped(a) == unescaped(b); }

// The text of an identifier that is neither a macro use nor a system name.
inline std::optional<std::string_view> plain_name(const ast::Expr& expr) {
  const auto ident = expr.get_if<ast::Ident>();
  if (!ident || is_macro_name(ident->name) || ident->name.starts_with('$')) return std::nullopt;
  return ident->name;
}

using vlog_semantic::is_readable;

// Whether a `case` statement or a generate `case` has a `default` arm.
template <class Case>
bool has_default(const Case& construct) {
  return std::ranges::any_of(construct.items, [](const auto& item) { return item.labels.empty(); });
}

// For most items and statements, the `;`.
constexpr TextRange last_byte(TextRange range) { return {range.end - 1, range.end}; }

// The item as an `always` procedure with just that keyword, or null.
inline const ast::Always* always_with(Kw keyword, const ast::Item& item) {
  const auto* always = item.get_if<ast::Always>();
  return always && always->keyword == keyword ? always : nullptr;
}

}  // namespace vlog_linter
