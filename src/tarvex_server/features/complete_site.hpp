// What kind of place the caret is in, judged from the keyword blocks around it, so that the answer holds while the
// text is being typed and does not parse: where a module item may start, where a statement may, or neither.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace tarvex_server::features::completion::site {

struct Enclosing {
  std::string_view keyword;
  vlog_parser::TextRange range;  // of the opening keyword
};

// Innermost first.
std::vector<Enclosing> enclosing_scopes(const state::Document& document, std::uint32_t offset);
bool at_module_item(const state::Document& document, std::span<const Enclosing> scopes, std::uint32_t offset);
bool at_statement(const state::Document& document, std::span<const Enclosing> scopes, std::uint32_t offset);
// Whether the `begin` that starts there follows an `always`, `initial` or event control before any `;` or block.
bool is_procedural(const vlog_parser::TokenList& tokens, std::uint32_t begin_start);
bool at_instantiation_site(const state::Document& document, std::uint32_t offset);

// The spaces and tabs that start the offset's line, up to the offset.
std::string line_indent(std::string_view text, std::uint32_t offset);
bool line_head_is_blank(std::string_view text, std::uint32_t offset);

// The declarations seen from the offset, the innermost scope's first; an inner name hides an outer one.
std::vector<const vlog_semantic::Symbol*> visible_symbols(const state::Document& document, std::uint32_t offset);
// The narrowest scope that holds the offset, the first of equally wide ones. When the text ends inside a construct,
// as a module or class being typed has no end below the caret yet, the scopes that reach its last token also hold
// the offsets after that token.
std::optional<vlog_semantic::ScopeId> innermost_scope(const state::Document& document, std::uint32_t offset);

vlog_refactor::instantiate::Layout layout_at(std::optional<std::uint64_t> indent_width, std::string_view text,
                                             std::uint32_t offset);

// What a named connection being typed after `.` may be filled with.
struct EntrySite {
  std::set<std::string_view> names;  // visible signals (port lists) or parameters (parameter lists)
  bool needs_value = false;          // no parentheses yet: completion writes them with a value

  static EntrySite at(const state::Document& document, std::uint32_t offset, bool port_list, bool snippets);
};

}  // namespace tarvex_server::features::completion::site
