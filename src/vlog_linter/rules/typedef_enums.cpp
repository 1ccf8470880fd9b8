#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace typedef_enums {

void check(const LintContext& context, Findings& findings) {
  walk_declared_types(context, [&](const DeclaredType& declared) {
    if (!declared.type.enum_type()) return;
    findings.report(declared.name.range,
                    fmt::format("`{}` is declared with an anonymous enum; name it with `typedef`", declared.name.text));
  });
}

}  // namespace typedef_enums

const Rule TypedefEnums{
    .name = "typedef-enums",
    .summary = "give an enum type a name with `typedef`",
    .severity = Severity::Style,
    .doc = R"(An enum written out in a declaration has no name, so nothing else can have its type: no port, no
argument, no cast from an integer. The day one of these is needed, the declaration has to be taken apart.

Every port, net, variable **and member of a struct or union** whose type is an `enum` written in place is reported.
Parameters and the arguments in a subroutine's header are left alone. There is no fix, since the type needs a name
that only the author can give.)",
    .default_on = true,
    .check = typedef_enums::check,
};

}  // namespace vlog_linter::rules
