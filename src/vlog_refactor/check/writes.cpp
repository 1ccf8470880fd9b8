#include "vlog_refactor/check/writes.hpp"

#include <set>

#include <fmt/format.h>

#include "vlog_linter/lvalues.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/check/depth.hpp"
#include "vlog_refactor/extract/flow.hpp"

namespace vlog_refactor::check {

namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;
using vlog_parser::TextRange;
using vlog_semantic::SymbolKind;

// The names a module declares as inputs, in its header or its body. A header element that writes no direction
// takes the one before it.
std::set<std::string_view> inputs_of(const ast::ModuleDecl& module) {
  std::set<std::string_view> inputs;
  if (module.ports.kind == ast::PortListKind::Ansi) {
    Kw direction = Kw::None;
    for (const auto& element : module.ports.ansi) {
      if (element.raw()) {
        direction = Kw::None;
        continue;
      }
      if (element.value.direction != Kw::None) direction = element.value.direction;
      if (direction == Kw::Input) inputs.insert(element.value.name.text);
    }
  }
  for (const ast::Item& item : module.items) {
    if (const auto* decl = item.get_if<ast::PortDecl>(); decl && decl->direction == Kw::Input) {
      for (const ast::Declarator& declarator : decl->declarators) inputs.insert(declarator.name.text);
    }
  }
  return inputs;
}

struct Writes {
  std::vector<TextRange> continuous, procedural;
};

void collect(scope::Scope& scope, const vlog_semantic::Semantics& semantics, const ast::ModuleDecl& module,
             const ast::Item& item, Writes& writes, int depth) {
  if (depth > MaxDepth) return;
  if (const auto* assign = item.get_if<ast::ContAssign>()) {
    for (const ast::AssignPair& pair : assign->assigns) {
      if (!pair.lhs) continue;
      vlog_linter::lvalue_targets(
          *pair.lhs, [&](const ast::Expr& ident, vlog_linter::Extent) { writes.continuous.push_back(ident.range); });
    }
  } else if (item.procedure_body() || item.subroutine()) {
    // The extraction's own reading of what a procedure writes.
    extract::flow::Marks marks{.semantics = &semantics, .unit = &module};
    if (marks.items(scope, 0, 0, {&item, 1})) {
      writes.procedural.insert(writes.procedural.end(), marks.targets.begin(), marks.targets.end());
    }
  } else {
    ast::for_each_child_item(
        item, [&](const ast::Item& child) { collect(scope, semantics, module, child, writes, depth + 1); });
  }
}

}  // namespace

std::optional<std::string> unwritable_write(scope::Scope& scope, const ast::SourceFile& file,
                                            const vlog_semantic::Semantics& semantics, const RangeOverlaps& written) {
  for (const ast::Item& item : file.items) {
    const auto* module = item.get_if<ast::ModuleDecl>();
    if (!module) continue;
    const std::set<std::string_view> inputs = inputs_of(*module);
    Writes writes;
    for (const ast::Item& child : module->items) collect(scope, semantics, *module, child, writes, 0);
    const auto landing = [&](TextRange target) -> const vlog_semantic::Symbol* {
      if (!written.any(target)) return nullptr;
      const auto reference = semantics.reference_id_at(target.start);
      if (!reference) return nullptr;
      const auto& resolution = semantics.references[*reference].resolution;
      if (!resolution.is_local() || std::to_underlying(resolution.symbol) >= semantics.symbols.size()) return nullptr;
      return &semantics.symbols[resolution.symbol];
    };
    for (const auto* list : {&writes.continuous, &writes.procedural}) {
      for (const TextRange target : *list) {
        const vlog_semantic::Symbol* symbol = landing(target);
        if (!symbol) continue;
        if (symbol->kind == SymbolKind::Port && inputs.contains(symbol->name)) {
          return fmt::format("write the input `{}`", symbol->name);
        }
        if (list == &writes.procedural && symbol->kind == SymbolKind::Net) {
          return fmt::format("write the net `{}` from a procedure", symbol->name);
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::check
