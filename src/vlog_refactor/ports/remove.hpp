// Removing a port: from the header, from the body declaration of a non-ANSI port, and from the named connection
// of every instance in scope. It refuses while anything still uses the port, and instances that connect by
// position, since dropping one element would re-bind the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

struct Removal {
  RefactorEdit edit;
  std::string port;
  std::size_t count = 0;
};

// `known` may hold the digests of files that did not change.
base::Result<Removal> removal(std::span<const scope::Source> sources, const base::Path& path, std::uint32_t offset,
                              scope::KnownFacts* known = nullptr);
// On a scope the caller built, which several operations at one place may share.
base::Result<Removal> removal(scope::Scope& scope, const base::Path& path, std::uint32_t offset);
base::Result<RefactorEdit> remove_port(std::span<const scope::Source> sources, const base::Path& path,
                                       std::uint32_t offset);

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::remove {

namespace ast = vlog_parser::ast;

struct PortAt {
  std::string module;
  std::string port;
};

struct Disconnections {
  std::vector<TextEdit> edits;
  std::size_t count = 0;
};

base::Result<PortAt> port_at(ast::List<ast::Item> items, std::uint32_t offset);
base::Result<std::vector<TextEdit>> header_removal(std::string_view text, const ast::ModuleDecl& module,
                                                   std::span<const find::DeclaredPort> declared, std::size_t index,
                                                   std::string_view port);
// The lines inside the module that still use the port once the edits are made. A shorthand `.port` of an inner
// instance, and a `.*` that may bind it, are uses too, though no reference says so.
// `may_bind` tells whether a `.*` to the named module could bind a port of this name: true when that module
// declares it, and when it cannot be read.
std::vector<std::string> body_uses_in(std::string_view text, const vlog_semantic::Semantics& semantics,
                                      const ast::ModuleDecl& module, TextRange module_range, std::string_view port,
                                      std::span<const TextEdit> edits,
                                      base::FunctionRef<bool(std::string_view module)> may_bind);
// Whether a `.*` to the module may bind a port of that name, read from the scope.
bool may_bind_in(scope::Scope& scope, std::string_view module, std::string_view port);
base::Result<Disconnections> disconnections_in(std::string_view text, const base::Path& path,
                                               std::string_view file_name, ast::List<ast::Item> items,
                                               std::string_view module, std::string_view port, std::size_t index,
                                               std::vector<Warning>& warnings);

}  // namespace vlog_refactor::ports::remove
