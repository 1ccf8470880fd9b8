// Organizing the package imports of one scope: deleting those nothing uses and repetitions, and sorting the run of
// imports that opens the scope. Whole lines only; an import is never re-printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/imports.hpp"

namespace vlog_refactor::imports {

namespace ast = vlog_parser::ast;

struct Key {
  std::string package;
  std::uint8_t named = 0;  // 0 for a wildcard
  std::string item;

  friend auto operator<=>(const Key&, const Key&) = default;
};

struct Path {
  std::string package;
  std::optional<std::string> item;  // none for `*`

  friend bool operator==(const Path&, const Path&) = default;
};

struct Block {
  Key key;
  std::vector<Path> paths;
  std::string text;
  TextRange span;  // whole lines, the last line feed left out
  bool used = false;
  bool commented = false;
};

struct Planned {
  std::vector<TextEdit> edits;
  std::vector<std::string> warnings;
  std::size_t removed = 0;
  std::size_t sorted = 0;
};

struct Organized {
  RefactorEdit edit;
  std::size_t removed = 0;
  std::size_t sorted = 0;
};

base::Result<Organized> organize(std::span<const scope::Source> sources, const base::Path& path, std::uint32_t offset);
// The same on a scope the caller assembled, which may borrow what it knows of the files.
base::Result<Organized> organize(scope::Scope& scope, const base::Path& path, std::uint32_t offset);
base::Result<Planned> planned(const vlog_semantic::imports::PackageExports& index, const base::Path& path,
                              std::string_view text, ast::List<ast::Item> items,
                              std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                              const vlog_semantic::Semantics& semantics, const vlog_parser::TokenList& tokens,
                              std::uint32_t offset);
std::vector<std::string> imported_packages_in(ast::List<ast::Item> items, std::size_t diagnostics,
                                              std::string_view text, std::uint32_t offset);
std::optional<TextRange> block(std::string_view text, const ast::Item& item);
bool blank(std::string_view text, std::uint32_t start, std::uint32_t end);

}  // namespace vlog_refactor::imports
