#include "vlog_semantic/workspace/facts.hpp"

#include <algorithm>
#include <ranges>
#include <tuple>

namespace vlog_semantic::workspace {
namespace {

using vlog_parser::Define;

bool is_definition(const Define& define) { return define.kind == vlog_parser::DefineKind::Define; }

bool same_signature(const Define& a, const Define& b) { return a.name == b.name && a.params == b.params; }

}  // namespace

DeclaredNames FileFacts::declared_names() const {
  DeclaredNames names;
  for (const Decl& unit : units) names.symbols.insert(unit.name);
  for (const MemberFact& member : members) {
    if (!member.decl.hierarchical) names.symbols.insert(member.decl.name);
  }
  for (const Define& define : defines) {
    if (is_definition(define)) names.macros.insert(define.name);
  }
  return names;
}

std::vector<SymbolView> FileFacts::symbol_view() const {
  std::vector<std::tuple<std::string_view, std::optional<std::string_view>, std::uint32_t, SymbolKind>> placed;
  placed.reserve(units.size() + members.size());
  for (const Decl& unit : units) placed.emplace_back(unit.name, std::nullopt, unit.name_range.start, unit.kind);
  for (const auto& [owner, decl] : members) {
    if (!decl.hierarchical) placed.emplace_back(decl.name, owner, decl.name_range.start, decl.kind);
  }
  std::ranges::sort(placed);

  std::vector<SymbolView> view;
  view.reserve(placed.size());
  for (const auto& [name, owner, start, kind] : placed) view.push_back({name, owner, kind});
  return view;
}

bool FileFacts::declares_the_same(const FileFacts& other) const {
  return symbol_view() == other.symbol_view() &&
         std::ranges::equal(std::views::filter(defines, is_definition),
                            std::views::filter(other.defines, is_definition), same_signature);
}

}  // namespace vlog_semantic::workspace
