#include "tarvex_server/features/inlay.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tarvex_server/features/hierarchy.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/instantiations.hpp"

namespace tarvex_server::features::inlay {
namespace {

namespace ast = vlog_parser::ast;
using vlog_refactor::instantiate::InstantiationPlan;

// A header element that did not parse is left out of the plan, so the names after it would shift by one.
bool header_is_whole(std::string_view text, std::string_view module) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  const std::optional<vlog_semantic::instantiations::UnitDecl> unit = hierarchy::find_module(parse.file.items, module);
  if (!unit) return false;
  const ast::ModuleDecl& decl = *unit->decl;
  const auto raw = [](const auto& element) { return element.raw() != nullptr; };
  if (decl.params && std::ranges::any_of(decl.params->params, raw)) return false;
  if (std::ranges::any_of(decl.ports.ansi, raw) || std::ranges::any_of(decl.ports.non_ansi, raw)) return false;
  return std::ranges::none_of(decl.ports.ansi, [](const auto& element) { return element.value.name.text.empty(); });
}

// The values of a list, or none when the list cannot be mapped by position.
std::vector<Entry> positional(ast::List<ast::ListElem<ast::Connection>> list, bool names_forbid) {
  std::vector<Entry> entries;
  for (std::size_t slot = 0; slot < list.size(); ++slot) {
    const ast::ListElem<ast::Connection>& element = list[slot];
    if (element.raw() || (names_forbid && !element.value.is_positional())) return {};
    if (element.value.value()) entries.push_back({slot, element.value.value()->range.start});
  }
  return entries;
}

}  // namespace

const InstantiationPlan* Hints::plan(std::string_view module) {
  if (const auto known = plans_.find(module); known != plans_.end()) return known->second ? &*known->second : nullptr;
  std::optional<InstantiationPlan> made;
  if (base::Result<base::Path> path = vlog_refactor::instantiate::module_definition(workspace_.index(), module)) {
    if (base::Result<std::string> text = workspace_.text_of(*path)) {
      base::Result<InstantiationPlan> plan = vlog_refactor::instantiate::instantiation_plan(module, *text);
      if (plan && plan->warnings.empty() && header_is_whole(*text, module)) made = std::move(*plan);
    }
  }
  const auto stored = plans_.emplace(std::string(module), std::move(made)).first;
  return stored->second ? &*stored->second : nullptr;
}

void Hints::paint(std::span<const Entry> entries, List list, std::string_view module) {
  std::vector<Entry> kept;
  for (const Entry& entry : entries) {
    if (range_.start <= entry.offset && entry.offset <= range_.end) kept.push_back(entry);
  }
  if (kept.empty()) return;
  const InstantiationPlan* found = plan(module);
  if (!found) return;
  for (const Entry& entry : kept) {
    const std::size_t count = list == List::Ports ? found->ports.size() : found->params.size();
    if (entry.slot >= count) continue;
    const std::string& name = list == List::Ports ? found->ports[entry.slot].name : found->params[entry.slot].name;
    hints_.push_back({document_.line_index.utf16_position(document_.text(), entry.offset), fmt::format("{}:", name)});
  }
}

std::vector<Hint> hints(const state::Workspace& workspace, const state::Document& document,
                        vlog_parser::TextRange range) {
  Hints hints(workspace, document, range);
  for (const vlog_semantic::instantiations::Site& site : vlog_semantic::instantiations::walk(document.source.items)) {
    const ast::Instantiation& instantiation = *site.instantiation;
    const std::string_view module = instantiation.module_name.text;
    const std::vector<Entry> params =
        instantiation.params ? positional(instantiation.params->connections, true) : std::vector<Entry>{};
    hints.paint(params, List::Parameters, module);
    for (const ast::Instance& instance : instantiation.instances) {
      if (!instance.ordered) continue;
      hints.paint(positional(instance.connections, false), List::Ports, module);
    }
  }
  return hints.take();
}

}  // namespace tarvex_server::features::inlay
