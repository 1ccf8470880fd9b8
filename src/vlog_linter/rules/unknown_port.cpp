#include <fmt/core.h>

#include "vlog_linter/connections.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace unknown_port {

void check(const LintContext& context, Findings& findings) {
  if (!context.oracle() || !context.parsed_cleanly()) return;
  DeclaredNames ports(*context.oracle(), &ModuleInterface::ports);
  walk_instantiations(context, [&](const ast::Instantiation& instantiation) {
    for (const ast::Instance& instance : instantiation.instances) {
      ports.for_each_unknown(instantiation, port_connections(instance), [&](const ast::Name& name) {
        findings.report(name.range, fmt::format("`{}` has no port `{}`", instantiation.module_name.text, name.text));
      });
    }
  });
}

}  // namespace unknown_port

const Rule UnknownPort{
    .name = "unknown-port",
    .summary = "connect only ports the instantiated module declares",
    .severity = Severity::Error,
    .doc = R"(A connection to a port that the module does not have fails at elaboration, long after the port was
renamed or removed in another file.

The rule reports each `.name(...)` and `.name` whose name is not in the header of the instantiated module,
interface or program. **It needs the project**, and reports nothing without it. It is also silent when no file
declares the module, when two declare it differently, when directives or macros may add to its declarations or to
the connection list, and in a file that did not parse cleanly. Connections by position and ports left open are not
judged. There is no fix.)",
    .needs_workspace = true,
    .from_other_files = {.interfaces = true},
    .check = unknown_port::check,
};

}  // namespace vlog_linter::rules
