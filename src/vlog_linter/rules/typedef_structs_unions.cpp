#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace typedef_structs_unions {

constexpr OptionSpec Options[] = {{
    .name = "allow_anonymous_nested",
    .default_bool = true,
    .description = "accept an anonymous struct or union written inside another one",
}};

void check(const LintContext& context, Findings& findings) {
  const bool allow_nested = context.option_bool(TypedefStructsUnions, "allow_anonymous_nested");
  walk_declared_types(context, [&](const DeclaredType& declared) {
    const ast::StructType* body = declared.type.struct_type();
    if (!body || (declared.is_member && allow_nested)) return;
    findings.report(declared.name.range, fmt::format("`{}` is declared with an anonymous {}; name it with `typedef`",
                                                     declared.name.text, spelling(body->keyword)));
  });
}

}  // namespace typedef_structs_unions

const Rule TypedefStructsUnions{
    .name = "typedef-structs-unions",
    .summary = "give a struct or union type a name with `typedef`",
    .severity = Severity::Style,
    .doc = R"(A struct or union written out in a declaration has no name, so no port, argument or second variable can
be given its type, and a copy of the text is another type that drifts apart from the first.

Every port, net and variable whose type is a `struct` or `union` written in place is reported. **One that is a member
of another is accepted**, as it only groups fields, unless `allow_anonymous_nested` is false. There is no fix, since
the type needs a name that only the author can give.)",
    .default_on = true,
    .options = typedef_structs_unions::Options,
    .check = typedef_structs_unions::check,
};

}  // namespace vlog_linter::rules
