#include "tarvex_mcp/tools/names.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex_mcp::tools::names {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_any_case(std::string_view text, std::string_view part) {
  return std::ranges::search(text, part, [](char a, char b) { return lower(a) == lower(b); }).begin() != text.end() ||
         part.empty();
}

}  // namespace

std::string_view kind_word(vlog_semantic::SymbolKind kind) {
  static constexpr std::array<std::string_view, 26> Words = {
      "module",     "interface", "modport",    "clocking",   "package",    "port",  "net",      "var",      "parameter",
      "localparam", "genvar",    "typedef",    "enum_value", "function",   "task",  "argument", "instance", "block",
      "field",      "class",     "constraint", "covergroup", "coverpoint", "cross", "property", "sequence"};
  return Words[std::to_underlying(kind)];
}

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
