#include <set>

#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace multiply_driven {

// These three net types are not reserved words here, so they read as the types of variables.
bool is_net(const ast::DataDecl& decl) {
  const std::string_view type = decl.ty.name.text;
  return decl.net_type != Kw::None || type == "triand" || type == "trior" || type == "interconnect";
}

// The distinct items that drive a variable, by their start.
struct Sources {
  std::set<std::uint32_t> assigns, blocks;
};

// None when some driver may well be in order beside the others.
std::optional<Sources> sources_of(const Signal& signal) {
  Sources sources;
  for (const Driver& driver : signal.drivers) {
    if (driver.extent == Extent::Part || driver.in_generate) return std::nullopt;
    if (driver.kind == DriverKind::ContinuousAssign) {
      sources.assigns.insert(driver.at);
    } else if (driver.kind == DriverKind::Always) {
      sources.blocks.insert(driver.at);
    } else if (driver.kind != DriverKind::LoopIndex) {
      return std::nullopt;
    }
  }
  return sources;
}

std::string complaint(const Sources& sources) {
  if (sources.blocks.empty()) {
    return fmt::format("is driven by {} continuous assignments; a variable may have one driver",
                       sources.assigns.size());
  }
  if (sources.assigns.empty()) {
    return fmt::format("is driven from {} always blocks; a variable may have one driver", sources.blocks.size());
  }
  return "is driven both by a continuous assignment and by a procedural block";
}

void check(const LintContext& context, Findings& findings) {
  for (const Signal& signal : context.signals().judgeable) {
    if (signal.drivers.size() < 2 || is_net(*signal.decl)) continue;
    const std::uint32_t first = signal.drivers.front().at, last = signal.drivers.back().at;
    if (first == last || conditional_between(context, first, last)) continue;
    const std::optional<Sources> sources = sources_of(signal);
    if (!sources || sources->assigns.size() + sources->blocks.size() < 2) continue;
    findings.report(signal.name.range, fmt::format("`{}` {}", signal.name.text, complaint(*sources)));
  }
}

}  // namespace multiply_driven

const Rule MultiplyDriven{
    .name = "multiply-driven",
    .summary = "give a variable exactly one driver",
    .severity = Severity::Error,
    .doc = R"(A variable keeps the last value written to it. With two drivers that is a race in simulation and a
short circuit in synthesis, and for `assign`, `always_comb` and `always_ff` the language forbids it.

A variable of a module or program is reported when two or more `assign` items or `always` blocks write **the whole of
it**. Ports are not judged: an output variable written by two `always_ff` blocks is not reported, and neither is an
`assign` beside the output of an instance that drives the same variable, since instances count as no driver. Nets
are left alone, and so is a variable with an initial value, one that is written in part, in a generate
construct, in an `initial` block, a subroutine or a `force`, one that a macro holds, and one whose drivers have an
`` `ifdef `` between them. Plain `always` blocks may share the index of their `for` loops. There is no fix.)",
    .needs_workspace = true,
    .check = multiply_driven::check,
};

}  // namespace vlog_linter::rules
