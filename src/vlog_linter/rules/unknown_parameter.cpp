#include <fmt/core.h>

#include "vlog_linter/connections.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace unknown_parameter {

void check(const LintContext& context, Findings& findings) {
  if (!context.oracle() || !context.parsed_cleanly()) return;
  DeclaredNames parameters(*context.oracle(), &ModuleInterface::parameters);
  walk_instantiations(context, [&](const ast::Instantiation& instantiation) {
    parameters.for_each_unknown(instantiation, parameter_overrides(instantiation), [&](const ast::Name& name) {
      findings.report(name.range,
                      fmt::format("`{}` has no overridable parameter `{}`", instantiation.module_name.text, name.text));
    });
  });
}

}  // namespace unknown_parameter

const Rule UnknownParameter{
    .name = "unknown-parameter",
    .summary = "override only parameters the instantiated module declares",
    .severity = Severity::Error,
    .doc = R"(An override of a parameter that the module does not have is an error. Where it gets through with no
more than a warning, the module is built with the default that the override was meant to replace.

The rule reports each `.NAME(...)` in `#(...)` that is not a `parameter` of the instantiated module, interface or
program; a `localparam` cannot be overridden and is reported too. **It needs the project**, and reports nothing
without it. It is also silent when no file declares the module, when two declare it differently, when directives or
macros may add to its declarations or to the list, and in a file that did not parse cleanly. There is no fix.)",
    .needs_workspace = true,
    .from_other_files = {.interfaces = true},
    .check = unknown_parameter::check,
};

}  // namespace vlog_linter::rules
