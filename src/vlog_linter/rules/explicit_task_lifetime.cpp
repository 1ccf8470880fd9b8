#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace explicit_task_lifetime {

void check(const LintContext& context, Findings& findings) { report_implicit_lifetimes(context, Kw::Task, findings); }

}  // namespace explicit_task_lifetime

const Rule ExplicitTaskLifetime{
    .name = "explicit-task-lifetime",
    .summary = "state `automatic` or `static` on a task declared outside a class",
    .severity = Severity::Style,
    .doc = R"(Outside a class a task is static unless it says otherwise: all calls share one set of arguments and
variables, so two processes that are inside it at the same time overwrite each other's.

The rule reports a task of a unit, a package or the file level that says neither `automatic` nor `static`.
**Methods are always automatic and are left alone**, also when they are defined outside their class or stand at
the top level of a file that the project includes inside a class body, and so are prototypes, DPI imports and a file
that did not parse cleanly. A run that cannot see the file that includes another judges it as it stands. There is no
fix, since the code may rely on being static.)",
    .default_on = true,
    // The tasks of a file that another includes inside a class are methods.
    .from_other_files = {.includes = true},
    .check = explicit_task_lifetime::check,
};

}  // namespace vlog_linter::rules
