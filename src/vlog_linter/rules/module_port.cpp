#include <fmt/core.h>

#include "vlog_linter/connections.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace module_port {

void check(const LintContext& context, Findings& findings) {
  walk_nameable_instantiations(context, [&](const ast::Instantiation& instantiation) {
    for (const ast::Instance& instance : instantiation.instances) {
      const std::size_t count = instance.ordered ? count_positional(port_connections(instance)) : 0;
      if (count < 2) continue;
      findings.report(
          instance.name.range,
          fmt::format("instance `{}` connects {} ports by position; connect them by name", instance.name.text, count));
    }
  });
}

}  // namespace module_port

const Rule ModulePort{
    .name = "module-port",
    .summary = "connect an instance with more than one port by name",
    .severity = Severity::Warning,
    .doc = R"(Connections by position go wrong without an error: when a port is added to the middle of a module's
header, every signal after it moves to its neighbour's port.

The rule reports an instance, also in a `bind`, that connects **two or more** ports by position. Gates and the
primitives that the file declares have no other form and are left alone, and so is a list that holds a directive or
a macro use alone, which may expand to named connections. There is no fix, since the names of the ports are in
another file.)",
    .default_on = true,
    .check = module_port::check,
};

}  // namespace vlog_linter::rules
