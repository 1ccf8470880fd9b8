#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "vlog_linter/context.hpp"
#include "vlog_semantic/model.hpp"

namespace vlog_linter {

// Proves that a `case` takes an arm for every value of its selector. Nothing is evaluated, so only widths that the
// file spells in plain numbers count.
class FullCases {
 public:
  explicit FullCases(const LintContext& context) : context_(context) {}

  bool covers_every_path(const ast::Case& choice);

 private:
  using Width = std::optional<std::uint64_t>;

  Width width_of(const ast::Expr& selector);
  Width width_of(vlog_semantic::SymbolId symbol);

  const LintContext& context_;
  std::optional<std::map<std::uint32_t, Width>> declared_;  // by the start of the declared name
  std::map<vlog_semantic::SymbolId, Width> known_;
};

}  // namespace vlog_linter
