// Colours that only the tree can tell: inside instantiations, parameter lists and class headers one word may be a
// module, another module's parameter or port, or a new instance name, which the semantic model mostly cannot
// resolve. The walk fills the colour map that classification consults first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tarvex_server/features/tokens.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/external.hpp"

namespace tarvex_server::features::tokens::instantiation {

namespace ast = vlog_parser::ast;

class Ctx {
 public:
  // With a window, only items that overlap it are visited.
  Ctx(const vlog_parser::TokenList& tokens, const vlog_semantic::Semantics& semantics,
      const vlog_semantic::workspace::ExternalResolutions& external,
      std::optional<vlog_parser::TextRange> window = std::nullopt)
      : list_(tokens), tokens_(tokens.tokens), semantics_(semantics), external_(external), window_(window) {}

  void items(ast::List<ast::Item> items);
  void instantiation(const ast::Instantiation& instantiation, std::uint32_t item_end);
  // Every plain identifier among the tokens inside the range.
  void ident_at(std::uint32_t start, std::uint32_t end, Highlight highlight);
  // `p::q::m`: the last identifier is a class, the earlier ones namespaces.
  void scoped_unit(std::uint32_t start, std::uint32_t end);
  void param_overrides(ast::List<ast::ListElem<ast::Connection>> entries);
  void named_entry(const ast::Connection& entry, Highlight highlight);

  // Sorted by offset; of two colours for one token the later one counts.
  ColourMap take();

 private:
  // The tokens whose start is at or after `start` and whose end is at or before `end`, as index bounds.
  std::pair<std::size_t, std::size_t> inside(std::uint32_t start, std::uint32_t end) const;
  // Paints the `#` that opens a parameter list, looking no further than `(` or `;`.
  void marker_scan(std::uint32_t from, std::uint32_t end);
  void marker_scan(const ast::DataType& type);
  void verbatim(const ast::RawText& raw, Highlight highlight);
  bool has_definition(std::uint32_t offset) const;
  bool is_instance(std::uint32_t offset) const;
  void unit(const ast::ModuleDecl& unit, std::uint32_t item_end);
  void class_header(const ast::ClassDecl& decl, std::uint32_t item_end);
  void bind(const ast::BindDirective& bind, std::uint32_t item_end);
  void set(std::size_t token, Highlight highlight);

  const vlog_parser::TokenList& list_;
  std::span<const vlog_parser::Token> tokens_;
  const vlog_semantic::Semantics& semantics_;
  const vlog_semantic::workspace::ExternalResolutions& external_;
  std::optional<vlog_parser::TextRange> window_;
  // The first token that starts at or after the offset, searched from the last answer, since the walk mostly moves
  // forward.
  std::size_t first_from(std::uint32_t offset) const;

  ColourMap colours_;  // in the order set
  mutable std::size_t hint_ = 0;
};

}  // namespace tarvex_server::features::tokens::instantiation
