// Which macros, once expanded, would bind into a unit, and which of their parameters carry an argument somewhere
// other than a plain reference. Macros are never expanded: both are read from their bodies as text.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::rename::carry {

using vlog_parser::TextRange;

struct MacroDef {
  std::vector<std::string> params;  // as recorded, each perhaps with `= default`
  std::string body;
};

// Every definition and removal of every macro of the scope, by name.
using MacroTable = std::map<std::string, std::vector<MacroDef>, std::less<>>;

// Adds the defines of one digest to the table, in recorded order.
void push_defines(MacroTable& table, std::span<const vlog_parser::Define> defines);
// The table of every live indexed file of the scope.
MacroTable macro_table(const scope::Scope& scope);

struct Carriers {
  // No list for a binder; else one flag per parameter position, set where the position carries its argument.
  std::map<std::string, std::optional<std::vector<bool>>, std::less<>> carriers;
  std::set<std::string, std::less<>> binders;

  static Carriers of(const MacroTable& macros, std::string_view unit);
};

// The bind constructs of a token list that may target the unit, from `bind` to the next `;`.
std::vector<TextRange> binds_into(const vlog_parser::TokenList& tokens, std::string_view unit);

// Whether a file's text binds into the unit, directly or through a binder.
bool file_binds_into(std::string_view text, std::string_view unit, const Carriers& carriers);

}  // namespace vlog_refactor::rename::carry
