// Expanding `.*` into the named connections it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

struct Expansion {
  RefactorEdit edit;
  std::size_t count = 0;  // connections written
};

base::Result<Expansion> expansion(std::span<const scope::Source> sources, const base::Path& path, std::uint32_t offset);
// On a scope the caller built, which several operations at one place may share.
base::Result<Expansion> expansion(scope::Scope& scope, const base::Path& path, std::uint32_t offset);
base::Result<RefactorEdit> expand_wildcard(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset);

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::expand {

namespace ast = vlog_parser::ast;

struct WildcardAt {
  propagate::InstanceAt at;
  std::size_t star = 0;  // the index of the `.*` among the connection elements
};

struct Written {
  std::vector<std::string> connections;
  std::vector<std::string> unbound;
};

base::Result<WildcardAt> wildcard_at(ast::List<ast::Item> items, std::uint32_t offset);
base::Result<std::vector<std::string>> unconnected_in(std::string_view file_name,
                                                      std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                                                      ast::List<ast::Item> items, std::string_view module,
                                                      const ast::Instance& instance);
Written written(scope::Scope& scope, std::size_t file, std::uint32_t offset, std::span<const std::string> bound);
std::vector<TextEdit> replacement(std::string_view text, std::uint32_t gap_start, TextRange star,
                                  std::span<const std::string> connections);
Warning unbound_warning(std::string_view text, const base::Path& path, std::string_view file_name,
                        std::span<const std::string> unbound, const ast::Instance& instance);
std::string directives_refusal(std::string_view owner, std::string_view list);

}  // namespace vlog_refactor::ports::expand
