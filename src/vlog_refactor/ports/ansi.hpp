// Converting a non-ANSI header to ANSI ports: each header name stays where it is, the declaration's head goes in
// front of it, the absorbed body declarations go with their lines and their comments travel to the port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

struct Conversion {
  RefactorEdit edit;
  std::size_t count = 0;  // ports converted
};

base::Result<Conversion> conversion(std::span<const scope::Source> sources, const base::Path& path,
                                    std::uint32_t offset);
// On a scope the caller built, which several operations at one place may share.
base::Result<Conversion> conversion(scope::Scope& scope, const base::Path& path, std::uint32_t offset);
base::Result<RefactorEdit> convert_to_ansi(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset);

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::ansi {

namespace ast = vlog_parser::ast;

struct Comment {
  TextRange range;
  std::string_view text;
};

struct Carried {
  TextRange span;
  std::vector<std::string_view> before, after;
};

base::Result<std::vector<const ast::NonAnsiPort*>> convert_header(
    std::string_view file_name, std::span<const vlog_parser::ParseDiagnostic> diagnostics,
    const ast::ModuleDecl& module);
base::Result<std::vector<TextEdit>> convert_edits(std::string_view text, const base::Path& path,
                                                  const ast::ModuleDecl& module,
                                                  std::span<const ast::NonAnsiPort* const> ports);
std::vector<Comment> comments_of(const vlog_parser::TokenList& tokens);
base::Result<Carried> carried(std::string_view text, std::string_view module, const ast::Item& declaration,
                              std::span<const Comment> comments);

namespace in_generate {
void walk(ast::List<ast::Item> items, std::span<const std::string> ports, bool inside,
          std::optional<std::string>& found);
}  // namespace in_generate

}  // namespace vlog_refactor::ports::ansi
