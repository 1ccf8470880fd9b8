#include "vlog_refactor/ports/find.hpp"

#include <fmt/format.h>

#include "vlog_parser/parser.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/refusal.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::ports::find {

using vlog_semantic::SymbolKind;

namespace {

// Deeper nesting than this is no design; the bound keeps a broken tree from running away.
constexpr int MaxDepth = 512;

void module_at_depth(ast::List<ast::Item> items, std::uint32_t offset, const ast::ModuleDecl*& unit, int depth) {
  if (depth > MaxDepth) return;
  for (const ast::Item& item : items) {
    if (!item.range.contains(offset)) continue;
    if (const auto* package = item.get_if<ast::PackageDecl>()) {
      module_at_depth(package->items, offset, unit, depth + 1);
    } else if (const auto* module = item.get_if<ast::ModuleDecl>()) {
      unit = module;
      module_at_depth(module->items, offset, unit, depth + 1);
    }
  }
}

std::optional<FoundModule> find_at_depth(ast::List<ast::Item> items, std::string_view name, int depth) {
  if (depth > MaxDepth) return std::nullopt;
  for (const ast::Item& item : items) {
    if (const auto* module = item.get_if<ast::ModuleDecl>()) {
      if (module->name.text == name) return FoundModule{module, item.range};
      if (auto inner = find_at_depth(module->items, name, depth + 1)) return inner;
    } else if (const auto* package = item.get_if<ast::PackageDecl>()) {
      if (auto inner = find_at_depth(package->items, name, depth + 1)) return inner;
    }
  }
  return std::nullopt;
}

void walk_at_depth(ast::List<ast::Item> items, base::FunctionRef<void(const ast::Instantiation&, bool in_bind)> visit,
                   int depth) {
  if (depth > MaxDepth) return;
  for (const ast::Item& item : items) {
    if (const auto* instantiation = item.get_if<ast::Instantiation>()) {
      visit(*instantiation, false);
    } else if (const auto* bind = item.get_if<ast::BindDirective>()) {
      visit(bind->inst, true);
    } else if (const auto* module = item.get_if<ast::ModuleDecl>()) {
      walk_at_depth(module->items, visit, depth + 1);
    } else if (const auto* package = item.get_if<ast::PackageDecl>()) {
      walk_at_depth(package->items, visit, depth + 1);
    } else if (const auto* region = item.get_if<ast::GenerateRegion>()) {
      walk_at_depth(region->items, visit, depth + 1);
    } else if (const auto* block = item.get_if<ast::GenBlock>()) {
      walk_at_depth(block->items, visit, depth + 1);
    } else if (item.is<ast::GenIf, ast::GenFor, ast::GenCase>()) {
      ast::for_each_gen_block(item, [&](const ast::GenBlock& block) { walk_at_depth(block.items, visit, depth + 1); });
    }
  }
}

}  // namespace

std::string not_in_scope(const base::Path& path) {
  return fmt::format("{} is not one of the files tarvex indexes; nothing outside the project scope can be refactored.",
                     scope::display(path));
}

void module_at(ast::List<ast::Item> items, std::uint32_t offset, std::optional<std::string>& name) {
  if (const ast::ModuleDecl* unit = unit_at(items, offset)) name = std::string(unit->name.text);
}

const ast::ModuleDecl* unit_at(ast::List<ast::Item> items, std::uint32_t offset) {
  const ast::ModuleDecl* unit = nullptr;
  module_at_depth(items, offset, unit, 0);
  return unit;
}

std::optional<FoundModule> find_module(ast::List<ast::Item> items, std::string_view name) {
  return find_at_depth(items, name, 0);
}

base::Result<LocatedModule> locate_module(const scope::Scope& scope, const ModuleTarget& target) {
  std::string name;
  if (const auto* at = std::get_if<At>(&target)) {
    const auto file = scope.index_of(at->path);
    if (!file) return base::fail(not_in_scope(at->path));
    std::optional<std::string> found;
    module_at(scope.tree(*file).file->items, at->offset, found);
    if (!found) return base::fail(std::string("there is no module declaration at this position."));
    name = std::move(*found);
  } else {
    name = std::get<Named>(target).name;
  }
  const auto defs = scope::instantiable_named(scope.index(), name);
  if (defs.empty()) return base::fail(fmt::format("tarvex indexes no module named `{}`.", name));
  if (defs.size() > 1) {
    return base::fail(declared_in_several(name, scope.declaring_files(defs), "which module's ports these are"));
  }
  const auto file = scope.position_of(defs.front().file);
  if (!file) return base::fail(fmt::format("`{}`'s declaring file is not in scope.", name));
  return LocatedModule{std::move(name), *file};
}

std::vector<DeclaredPort> declared_ports(const ast::PortList& ports) {
  std::vector<DeclaredPort> declared;
  if (ports.kind == ast::PortListKind::Ansi) {
    for (const ast::AnsiPort& port : ast::parsed(ports.ansi)) {
      declared.push_back({std::string(port.name.text), port.range});
    }
  } else if (ports.kind == ast::PortListKind::NonAnsi) {
    for (const ast::NonAnsiPort& port : ast::parsed(ports.non_ansi)) {
      declared.push_back({std::string(port.name.text), port.name.range});
    }
  }
  return declared;
}

void walk_instantiations(ast::List<ast::Item> items,
                         base::FunctionRef<void(const ast::Instantiation&, bool in_bind)> visit) {
  walk_at_depth(items, visit, 0);
}

std::vector<std::pair<const ast::Instantiation*, bool>> collect_instantiations(ast::List<ast::Item> items) {
  std::vector<std::pair<const ast::Instantiation*, bool>> found;
  walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool in_bind) {
    found.emplace_back(&instantiation, in_bind);
  });
  return found;
}

bool visible_in(const vlog_semantic::Semantics& semantics, std::uint32_t offset, std::string_view name) {
  // The innermost covering scope, then outward; `sites::nearest` makes the same climb.
  const auto symbol = rename::sites::nearest(semantics, offset, name);
  if (!symbol || std::to_underlying(*symbol) >= semantics.symbols.size()) return false;
  return vlog_semantic::is_any_of(semantics.symbols[*symbol].kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var,
                                  SymbolKind::Param, SymbolKind::Localparam, SymbolKind::Genvar, SymbolKind::TfArg);
}

bool name_visible(scope::Scope& scope, std::size_t file, std::uint32_t offset, std::string_view name) {
  const scope::Analysis* analysis = scope.analysis(file);
  return analysis && visible_in(analysis->semantics, offset, name);
}

}  // namespace vlog_refactor::ports::find

namespace vlog_refactor::ports {

std::optional<std::string> enclosing_module(std::string_view text, std::uint32_t offset) {
  std::optional<std::string> name;
  find::module_at(vlog_parser::parse_source_tolerant(text).file.items, offset, name);
  return name;
}

}  // namespace vlog_refactor::ports
