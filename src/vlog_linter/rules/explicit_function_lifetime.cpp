#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace explicit_function_lifetime {

void check(const LintContext& context, Findings& findings) {
  report_implicit_lifetimes(context, Kw::Function, findings);
}

}  // namespace explicit_function_lifetime

const Rule ExplicitFunctionLifetime{
    .name = "explicit-function-lifetime",
    .summary = "state `automatic` or `static` on a function declared outside a class",
    .severity = Severity::Style,
    .doc = R"(Outside a class a function is static unless it says otherwise: its variables keep their values from
one call to the next, an initial value is assigned only once, and recursion overwrites its own arguments.

The rule reports a function of a unit, a package or the file level that says neither `automatic` nor `static`.
**Methods are always automatic and are left alone**, also when they are defined outside their class or stand at
the top level of a file that the project includes inside a class body, and so are prototypes, DPI imports and a file
that did not parse cleanly. A run that cannot see the file that includes another judges it as it stands. There is no
fix, since the code may rely on being static.)",
    .default_on = true,
    // The functions of a file that another includes inside a class are methods.
    .from_other_files = {.includes = true},
    .check = explicit_function_lifetime::check,
};

}  // namespace vlog_linter::rules
