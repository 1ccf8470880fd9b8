#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/oracle.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"

namespace vlog_linter::rules {
namespace {

bool is_driven(const Signal& signal) {
  const Kw net = signal.decl->net_type;
  if (net == Kw::Supply0 || net == Kw::Supply1 || net == Kw::Tri0 || net == Kw::Tri1) return true;
  return std::ranges::any_of(signal.drivers, [](const Driver& driver) { return driver.kind != DriverKind::Release; });
}

void check(const LintContext& context, Findings& findings) {
  for (const Signal& signal : context.signals().judgeable) {
    if (!signal.is_read || signal.is_connected || is_driven(signal) || intentionally_unused(signal.name.text)) continue;
    if (context.oracle() && context.oracle()->mentioned_elsewhere(signal.name.text)) continue;
    findings.report(signal.name.range, fmt::format("`{}` is read but never driven", signal.name.text));
  }
}

}  // namespace

const Rule UndrivenNet{
    .name = "undriven-net",
    .summary = "drive a signal that something reads",
    .severity = Severity::Warning,
    .doc = R"(A signal that is read but never driven is `x` or `z` in simulation, and synthesis ties it to a constant
and removes the logic behind it.

The rule judges the nets and variables that modules and programs declare, not their ports. Any write counts as a
driver, even of one bit, and so does **whatever might be one**: a port connection, an argument that may be an output,
a macro that holds the name, an `` `include `` or a `.*` in the module, or another file of the project that writes
the name. Supply nets, `tri0`, `tri1`, and names that begin with `_` or have `unused` in them are left alone. There
is no fix.)",
    .needs_workspace = true,
    .check = check,
};

}  // namespace vlog_linter::rules
