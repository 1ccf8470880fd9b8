// Where a project still spells a renamed name that the model does not see: macro bodies and arguments, assertions
// kept as text, unresolved qualified names and paths, included files, sibling generate arms. Each kind of leftover
// becomes one sentence of the rename's warnings; they never stop a rename.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vlog_parser/line_index.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/rename/target.hpp"
#include "vlog_refactor/trace.hpp"

namespace vlog_refactor::rename::warnings {

// A define or undef directive that matters for a name.
struct DefineSite {
  enum class Kind { Define, Undef, Spelled } kind = Kind::Spelled;
  std::string macro;
  std::vector<std::string> params;
  std::uint32_t line = 0;
  bool dotted = false;
  bool in_defaults = false;
};

// A macro invocation whose argument text spells a name.
struct ArgumentSite {
  std::string macro;
  std::vector<std::uint32_t> offsets;  // into the file's text
  std::vector<std::size_t> arguments;  // the argument of each offset
  std::uint32_t line = 0;
  bool dotted = false;
};

// One file's tokens and line index, made at most once and shared by the queries on it.
struct FileScan {
  std::optional<vlog_parser::LineIndex> lines;
  std::variant<std::monostate, bool, vlog_parser::TokenList> tokens;  // not lexed yet; failed; the tokens
  const vlog_parser::TokenList* lent = nullptr;                       // of the same text, lexed by the scope
  bool asked = false;                                                 // whether the tokens were asked for

  const vlog_parser::LineIndex& lines_of(std::string_view text);
  const vlog_parser::TokenList* tokens_of(std::string_view text);
};

std::vector<DefineSite> define_sites_with(const scope::Scope& scope, std::size_t file, std::string_view name,
                                          std::optional<vlog_parser::LineIndex>& lines);
// The same with a file's scan, as the structural refactorings hold one per query.
inline std::vector<DefineSite> define_sites_with(const scope::Scope& scope, std::size_t file, std::string_view name,
                                                 FileScan& scan) {
  return define_sites_with(scope, file, name, scan.lines);
}
std::vector<ArgumentSite> macro_argument_sites_with(std::span<const scope::File> files, std::size_t file,
                                                    std::string_view name, FileScan& scan);

// The arms a path step `label` reaches from the scopes of `level`.
std::vector<vlog_semantic::ScopeId> reachable_arms(const vlog_semantic::Semantics& semantics,
                                                   std::span<const vlog_semantic::ScopeId> level,
                                                   std::string_view label);
std::vector<std::string> sibling_arm_warnings(scope::Scope& scope, const Target& target, std::string_view file_name);

// The rename's warnings, once its edits are verified, and the places of the paths they tell of.
struct Collected {
  std::vector<std::string> sentences;
  std::vector<LeftUnchanged> unresolved_paths;
};
Collected collect(scope::Scope& scope, const Target& target, std::span<const PositionEdits> edits,
                  trace::WarningsGroup& trace);

}  // namespace vlog_refactor::rename::warnings
