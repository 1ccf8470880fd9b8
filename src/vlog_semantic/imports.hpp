// Which imports a file needs. Callers delete what is not used, so every doubt counts as a use or refuses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_semantic::imports {

enum class ExportsKind : std::uint8_t {
  Names,
  Unknown,    // no file declares a package of that name
  Ambiguous,  // it is declared more than once
};

struct Exports {
  ExportsKind kind = ExportsKind::Unknown;
  std::vector<std::string> names;  // in any order
};

// How a file learns what the packages of other files provide.
class PackageExports {
 public:
  virtual Exports exports(std::string_view package) const = 0;

 protected:
  ~PackageExports() = default;
};

struct ImportScope {
  vlog_parser::ast::List<vlog_parser::ast::Item> items;
  TextRange range;
  ScopeId scope{};
};

// The root, then every design unit, package and class, a container before what it holds.
std::vector<ImportScope> import_scopes(vlog_parser::ast::List<vlog_parser::ast::Item> items, const Semantics& model);

// Its texts are views into the model.
struct ImportUse {
  std::string_view package;
  std::string_view item;  // empty for `*`
  TextRange range;        // of the package name
  bool used = false;
};

// One entry for each of the scope's `imports`, or the sentence that says why they cannot be judged.
base::Result<std::vector<ImportUse>> import_usage(const Semantics& model, const vlog_parser::TokenList& tokens,
                                                  ScopeId scope, const PackageExports& exports);

// An import declaration of which no path is used.
struct UnusedImport {
  std::vector<std::string> paths;  // "pkg::*", "pkg::name"
  TextRange range;                 // of the whole item
};

// Ascending by range. Only the items of an ImportScope are judged, and a scope that refuses is passed over.
std::vector<UnusedImport> unused_imports(vlog_parser::ast::List<vlog_parser::ast::Item> items, const Semantics& model,
                                         const vlog_parser::TokenList& tokens, const PackageExports& exports);

}  // namespace vlog_semantic::imports
