#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace port_name_suffix {

constexpr std::string_view DefaultSuffixes[] = {"_i", "_ni", "_o", "_no", "_io", "_nio"};

constexpr OptionSpec Options[] = {{
    .name = "suffixes",
    .kind = OptionKind::StringList,
    .default_list = DefaultSuffixes,
    .description = "the endings a port name may have",
}};

// A suffix of the project's own making suits every direction.
bool suits(std::string_view suffix, Kw direction) {
  if (suffix == "_i" || suffix == "_ni") return direction == Kw::Input;
  if (suffix == "_o" || suffix == "_no") return direction == Kw::Output;
  if (suffix == "_io" || suffix == "_nio") return direction == Kw::Inout;
  return true;
}

void check(const LintContext& context, Findings& findings) {
  const std::vector<std::string_view> suffixes = context.option_list(PortNameSuffix, "suffixes");
  std::vector<std::string_view> allowed;
  walk_signal_decls(context, [&](const SignalDecl& port) {
    const std::string_view name = port.name.text;
    if (port.direction == Kw::None || !naming::is_judged(name)) return;
    allowed = suffixes;
    std::erase_if(allowed, [&](std::string_view suffix) { return !suits(suffix, port.direction); });
    if (allowed.empty() || std::ranges::any_of(allowed, [&](auto suffix) { return name.ends_with(suffix); })) return;
    findings.report(port.name.range, fmt::format("{} port `{}` does not end in {}", spelling(port.direction), name,
                                                 naming::alternatives(allowed)));
  });
}

}  // namespace port_name_suffix

const Rule PortNameSuffix{
    .name = "port-name-suffix",
    .summary = "end a port's name with the suffix for its direction",
    .severity = Severity::Style,
    .doc = R"(At an instantiation the directions of the ports are out of sight. With `_i`, `_o` and `_io` (or `_ni`,
`_no` and `_nio` for an active-low signal) every connection says which way it goes.

The ports of modules, interfaces and programs are judged where their direction is declared. `suffixes` lists the
endings in use: each of the six above suits its own direction, and **any other suits every direction**. A port whose
direction has no suffix in the list, an interface port, an escaped name and a name that a macro supplies are left
alone. There is no fix, because every instantiation would have to follow.)",
    .options = port_name_suffix::Options,
    .check = port_name_suffix::check,
};

}  // namespace vlog_linter::rules
