#include <fmt/core.h>

#include "vlog_linter/connections.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace module_parameter {

void check(const LintContext& context, Findings& findings) {
  walk_nameable_instantiations(context, [&](const ast::Instantiation& instantiation) {
    const std::size_t count = count_positional(parameter_overrides(instantiation));
    if (count < 2) return;
    findings.report(instantiation.module_name.range,
                    fmt::format("instantiation of `{}` overrides {} parameters by position; override them by name",
                                instantiation.module_name.text, count));
  });
}

}  // namespace module_parameter

const Rule ModuleParameter{
    .name = "module-parameter",
    .summary = "override more than one parameter by name",
    .severity = Severity::Warning,
    .doc = R"(`fifo #(8, 4)` does not say which number is the width and which the depth, and it still compiles
after somebody has swapped the two parameters of `fifo`.

The rule reports an instantiation, also in a `bind`, that overrides **two or more** parameters by position. The
delays of gates and of the primitives that the file declares are left alone, and so is a list that holds a
directive or a macro use alone, which may expand to named overrides. There is no fix, since the names of the
parameters are in another file.)",
    .default_on = true,
    .check = module_parameter::check,
};

}  // namespace vlog_linter::rules
