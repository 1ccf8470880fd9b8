// Finding a module by name or at a position, its declared ports and the instantiations inside a body, and whether
// a name is visible as a signal at a place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/function_ref.hpp"
#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports::find {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

struct Named {
  std::string name;
};
struct At {
  base::Path path;
  std::uint32_t offset = 0;
};
using ModuleTarget = std::variant<Named, At>;

struct LocatedModule {
  std::string name;
  std::size_t file = 0;
};

struct DeclaredPort {
  std::string name;
  TextRange range;  // the whole element of the header's list, direction, type and dimensions included
};

std::string not_in_scope(const base::Path& path);
// Sets `name` to the innermost design unit among the items that holds the offset.
void module_at(ast::List<ast::Item> items, std::uint32_t offset, std::optional<std::string>& name);
// The innermost design unit among the items that holds the offset, or none.
const ast::ModuleDecl* unit_at(ast::List<ast::Item> items, std::uint32_t offset);

struct FoundModule {
  const ast::ModuleDecl* declaration = nullptr;
  TextRange range;  // of the item that holds it
};
// The first design unit of that name, depth first.
std::optional<FoundModule> find_module(ast::List<ast::Item> items, std::string_view name);

base::Result<LocatedModule> locate_module(const scope::Scope& scope, const ModuleTarget& target);
std::vector<DeclaredPort> declared_ports(const ast::PortList& ports);

// Every instantiation in source order; `in_bind` for the one a `bind` carries.
void walk_instantiations(ast::List<ast::Item> items,
                         base::FunctionRef<void(const ast::Instantiation&, bool in_bind)> visit);
std::vector<std::pair<const ast::Instantiation*, bool>> collect_instantiations(ast::List<ast::Item> items);

bool visible_in(const vlog_semantic::Semantics& semantics, std::uint32_t offset, std::string_view name);
bool name_visible(scope::Scope& scope, std::size_t file, std::uint32_t offset, std::string_view name);

}  // namespace vlog_refactor::ports::find

namespace vlog_refactor::ports {

// The innermost module declaration of a text that holds the offset.
std::optional<std::string> enclosing_module(std::string_view text, std::uint32_t offset);

}  // namespace vlog_refactor::ports
