#include "tarvex_mcp/tools/names.hpp"

#include <algorithm>

namespace tarvex_mcp::tools::names {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_any_case(std::string_view text, std::string_view part) {
  return std::ranges::search(text, part, [](char a, char b) { return lower(a) == lower(b); }).begin() != text.end() ||
         part.empty();
}

}  // namespace

std::vector<std::string> similar_units(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name) {
  std::vector<std::string> similar;
  for (const vlog_semantic::workspace::NamedDef& unit : index.instantiable_units()) {
    if (similar.size() == 10) break;
    if (!contains_any_case(unit.name, name) || (!similar.empty() && similar.back() == unit.name)) continue;
    similar.emplace_back(unit.name);
  }
  return similar;
}

}  // namespace tarvex_mcp::tools::names
