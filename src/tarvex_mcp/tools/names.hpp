// Declarations looked up by name: in the index, checked against the files as they are now, in a fresh analysis of
// every file whose words hold the name, and among the macros.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_mcp::tools::names {

struct Declaration {
  base::Path path;
  std::string file;  // root-relative
  std::string kind;  // a kind word, "program" or "macro"
  std::uint32_t offset;
  std::uint32_t line;  // of the body declaration of a non-ANSI port, else of the name
};

// A declaration found by analysing a file.
struct Local {
  base::Path path;
  std::string name;
  std::optional<std::string> unit;  // the innermost unit, package or class around it
  std::string kind;
  std::uint32_t offset;
  std::uint32_t line;
};

struct Query {
  std::string text;
  bool containing = false;  // else exactly; a containing query is in ASCII lower case
};

// The word under which the tools show a kind: "module", "enum_value", "argument", ...
std::string_view kind_word(vlog_semantic::SymbolKind kind);

// `pkg::W` or `top.u` split into the unit and the member; an escaped name stays whole.
std::pair<std::optional<std::string_view>, std::string_view> qualified(std::string_view name);
bool contains_any_case(std::string_view text, std::string_view part);

// The analyses made on the way are kept in `call` when one is given.
std::vector<Declaration> declarations(project::Project& project, std::string_view name,
                                      project::CallFacts* call = nullptr);
// The same, walking the roots once when nothing is found and no walk happened during this call.
std::vector<Declaration> declarations_walking(project::Project& project, std::string_view name,
                                              project::CallFacts* call = nullptr);
// "no declaration named `x`; similar: ...".
std::string no_declaration(project::Project& project, std::string_view name);
std::vector<Local> declared(project::Project& project, const Query& query, project::CallFacts* call = nullptr);

// At most 10 module and interface names that hold `name` in any case, in name order.
std::vector<std::string> similar_units(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name);

}  // namespace tarvex_mcp::tools::names
