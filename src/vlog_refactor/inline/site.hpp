// The instantiation an inlining replaces, and everything that decides whether it may run at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::inlining {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

struct InlineSite {
  std::string module_name;
  std::string instance_name;
  std::vector<std::string> modules;  // the instantiated module, then the one that holds the instantiation
};

// What a caret stands on: the instantiation to inline, none where it stands on no instantiation, or why the one
// there cannot be inlined: first that the file does not parse, then what its instantiation itself refuses. `shown`
// names the file as the sentence says it.
base::Result<std::optional<InlineSite>> inline_site(std::string_view text, std::uint32_t offset,
                                                    std::string_view shown);
base::Result<std::optional<InlineSite>> inline_site_in(ast::List<ast::Item> items,
                                                       std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                                                       std::string_view text, std::uint32_t offset,
                                                       std::string_view shown);

std::string not_in_scope(const base::Path& path);
// Refuses a file with a parse error, which tarvex will not inline through.
base::Result<void> parses(std::span<const vlog_parser::ParseDiagnostic> diagnostics, std::string_view shown);
base::Result<vlog_parser::TolerantParse> parsed(std::string_view text, std::string_view shown);
std::optional<std::string> timescale(std::string_view text);
base::Result<void> same_timescale(std::string_view instantiating, std::string_view declaring, std::string_view module);

}  // namespace vlog_refactor::inlining

namespace vlog_refactor::inlining::site {

struct Name {
  std::string text;
};
struct Literal {
  std::string text;
};
struct Unconnected {};
using Value = std::variant<Name, Literal, Unconnected>;

struct Binding {
  std::string port_name;
  Value value;
};

struct Site {
  std::string module_name;
  std::string instance_name;
  std::string indent;
  std::vector<Binding> bindings;
  std::vector<std::pair<std::string, std::string>> overrides;
  const ast::ModuleDecl* enclosing = nullptr;
  TextRange enclosing_range;
  TextRange item_range;

  static base::Result<std::optional<Site>> read(ast::List<ast::Item> items, std::string_view text,
                                                std::uint32_t offset);
};

base::Result<void> no_hierarchy(const scope::Scope& scope, const Site& site);

}  // namespace vlog_refactor::inlining::site
