#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter::rules {
namespace banned_declared_name_patterns {

constexpr OptionSpec Options[] = {
    {.name = "patterns", .kind = OptionKind::PatternList, .description = "the patterns a declared name may not match"},
};

struct Ban {
  std::string_view pattern;
  const Regex& regex;
};

std::vector<Ban> bans_of(const LintContext& context) {
  const std::vector<std::string_view> texts = context.option_list(BannedDeclaredNamePatterns, "patterns");
  const auto compiled = context.option_patterns(BannedDeclaredNamePatterns, "patterns");
  std::vector<Ban> bans;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (compiled[i]) bans.push_back({texts[i], *compiled[i]});
  }
  return bans;
}

// A constructor, or the `sample` of a covergroup.
bool is_named_by_the_language(const vlog_semantic::Semantics& model, const vlog_semantic::Symbol& symbol) {
  if (symbol.kind != vlog_semantic::SymbolKind::Function) return false;
  return symbol.name == "new" ||
         (symbol.name == "sample" && model.scopes[symbol.scope].kind == vlog_semantic::ScopeKind::Covergroup);
}

void check(const LintContext& context, Findings& findings) {
  const std::vector<Ban> bans = bans_of(context);
  if (bans.empty()) return;
  const vlog_semantic::Semantics& model = context.semantics();
  for (const vlog_semantic::Symbol& symbol : model.symbols) {
    if (!naming::is_judged(symbol.name) || is_named_by_the_language(model, symbol)) continue;
    const auto ban = std::ranges::find_if(bans, [&](const Ban& each) { return each.regex.is_match(symbol.name); });
    if (ban == bans.end()) continue;
    findings.report(symbol.name_range, fmt::format("`{}` matches the banned pattern `{}`", symbol.name, ban->pattern));
  }
}

}  // namespace banned_declared_name_patterns

const Rule BannedDeclaredNamePatterns{
    .name = "banned-declared-name-patterns",
    .summary = "do not declare a name the project has banned",
    .severity = Severity::Style,
    .doc = R"(Most projects have names that must not be used: placeholders such as `tmp`, words that a downstream
tool reserves, the prefix of generated code.

Every declared name that one of `patterns` matches **as a whole** is reported, whether it names a unit, a type, a
signal, a parameter, a subroutine, an argument, an instance or a label. Uses of a name, macros, escaped names, a
constructor's `new` and a covergroup's `sample` are left alone. The list is empty by default, and the rule then
reports nothing. There is no fix, since a rename reaches beyond the line.)",
    .options = banned_declared_name_patterns::Options,
    .check = banned_declared_name_patterns::check,
};

}  // namespace vlog_linter::rules
