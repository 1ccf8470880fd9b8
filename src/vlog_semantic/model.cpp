#include "vlog_semantic/model.hpp"

#include <algorithm>
#include <utility>

namespace vlog_semantic {
namespace {

constexpr std::string_view KindWords[] = {
    "module",       "interface", "modport",    "clocking",    "package",    "port",  "net",      "var",      "param",
    "localparam",   "genvar",    "typedef",    "enumvariant", "function",   "task",  "tfarg",    "instance", "block",
    "structmember", "class",     "constraint", "covergroup",  "coverpoint", "cross", "property", "sequence",
};
static_assert(std::size(KindWords) == std::to_underlying(SymbolKind::Sequence) + 1);

}  // namespace

std::string_view word_of(SymbolKind kind) { return KindWords[std::to_underlying(kind)]; }

std::optional<SymbolKind> symbol_kind_of(std::string_view word) {
  const auto* found = std::ranges::find(KindWords, word);
  if (found == std::end(KindWords)) return std::nullopt;
  return static_cast<SymbolKind>(found - KindWords);
}

}  // namespace vlog_semantic
