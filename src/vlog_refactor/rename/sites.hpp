// Where modules are instantiated in a parsed file, the nearest declaration of a name at a place, the text of a
// connection as a rename writes it, and questions about the segments of a dotted path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/external.hpp"

namespace vlog_refactor::rename::sites {

using Connections = vlog_parser::ast::List<vlog_parser::ast::ListElem<vlog_parser::ast::Connection>>;

// One instance connected by name; it borrows from the tree.
struct Site {
  std::string_view module;
  const vlog_parser::ast::Instance* instance = nullptr;
  Connections connections;
  std::optional<vlog_parser::ast::List<vlog_parser::ast::PathSegment>> bind;  // the target of a `bind`

  bool has_directives() const { return !instance->directives.empty(); }
  // The target is one name without a select.
  bool bind_is_plain() const { return bind && bind->size() == 1 && !(*bind)[0].index; }
};

std::vector<Site> sites(vlog_parser::ast::List<vlog_parser::ast::Item> items);
void walk(vlog_parser::ast::List<vlog_parser::ast::Item> items, std::vector<Site>& out);

const vlog_parser::ast::Connection* named(Connections connections, std::string_view name);
bool has_wildcard(Connections connections);
// The range of an element, parsed or kept as text.
TextRange element_range(const vlog_parser::ast::ListElem<vlog_parser::ast::Connection>& element);

// The declaration that a lexical lookup from the offset finds, imports left aside.
std::optional<vlog_semantic::SymbolId> nearest(const vlog_semantic::Semantics& semantics, std::uint32_t offset,
                                               std::string_view name);

// A text test: whether some connection by name may start with `.*` or one of the names.
bool may_connect_implicitly(std::string_view text, std::span<const std::string_view> names);

}  // namespace vlog_refactor::rename::sites

namespace vlog_refactor::rename::layout {

// An escaped name is followed by the blank that ends it.
std::string spelled(std::string_view name);
// `.port(signal)`
std::string connection(std::string_view port, std::string_view signal);
// Inserted at the end of `.port`, turns it into `.port(signal)`.
TextEdit shorthand_tail(std::uint32_t offset, std::string_view port, std::string_view signal);

}  // namespace vlog_refactor::rename::layout

namespace vlog_refactor::rename::paths {

// The token at `index` is a segment of a dotted path.
bool is_segment(std::span<const vlog_parser::Token> tokens, std::size_t index);
// It is a segment of a path from the top of the design that the index could not resolve.
bool top_rooted_miss(const vlog_semantic::Semantics& semantics,
                     const vlog_semantic::workspace::ExternalResolutions& external,
                     const vlog_parser::TokenList& tokens, std::size_t index);

}  // namespace vlog_refactor::rename::paths
