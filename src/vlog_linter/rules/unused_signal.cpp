#include <set>

#include <fmt/core.h>

#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter::rules {
namespace unused_signal {

using Names = std::set<std::string_view>;

// The model has no references in a shorthand connection or in text that it does not read, so ask the tokens.
void drop_names_written_again(const LintContext& context, Names& names) {
  for (const Token& token : context.tokens()) {
    if (names.empty()) return;
    if (!token.is(TokenKind::Ident) || !names.contains(context.tokens().text(token))) continue;
    if (!context.semantics().symbol_at(token.start())) names.erase(context.tokens().text(token));
  }
}

// `cg cg_i = new();` samples on the covergroup's event by itself, so nothing need name the instance again.
bool is_covergroup_instance(const LintContext& context, const Signal& signal) {
  const ast::DataType& type = signal.decl->ty;
  if (!type.is_user_defined()) return false;
  const auto symbol = local_symbol_at(context.semantics(), type.name.range.start);
  return symbol && context.semantics().symbols[*symbol].kind == vlog_semantic::SymbolKind::Covergroup;
}

void check(const LintContext& context, Findings& findings) {
  std::vector<ast::Name> suspects;
  Names names;
  for (const Signal& signal : context.signals().judgeable) {
    if (!context.semantics().references_of(signal.symbol).empty() || intentionally_unused(signal.name.text)) continue;
    if (is_covergroup_instance(context, signal)) continue;
    if (context.oracle() && context.oracle()->mentioned_elsewhere(signal.name.text)) continue;
    suspects.push_back(signal.name);
    names.insert(signal.name.text);
  }
  drop_names_written_again(context, names);
  for (const ast::Name& name : suspects) {
    if (names.contains(name.text))
      findings.report(name.range, fmt::format("`{}` is declared but never used", name.text));
  }
}

}  // namespace unused_signal

const Rule UnusedSignal{
    .name = "unused-signal",
    .summary = "delete a signal nothing uses",
    .severity = Severity::Warning,
    .doc = R"(A net or variable that nothing mentions is left over from an edit, or it is the half of a connection
that was forgotten.

The rule judges what modules and programs declare, not their ports nor the instances of a covergroup that the file
declares (one with a sampling event samples by itself), and **any use counts, a write as much as a
read**. It leaves alone a name that begins with `_` or has `unused` in it, one that a macro, a directive or an
attribute holds, and all signals of a module with an `` `include `` or a `.*` connection. A test bench may reach a
signal by its path, so a name that another file of the project holds as a word is left alone too, whatever that
file does with it: declares it, reads it, connects `.name()` or names a struct member so. There is no fix.)",
    .needs_workspace = true,
    .check = unused_signal::check,
};

}  // namespace vlog_linter::rules
