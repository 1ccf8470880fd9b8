#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace struct_union_name_style {

constexpr OptionSpec Options[] = {
    {.name = "style_regex",
     .kind = OptionKind::Pattern,
     .default_text = "[a-z][a-z_0-9]*_t",
     .description = "the pattern a struct or union typedef's whole name must match"},
};

void check(const LintContext& context, Findings& findings) {
  naming::Pattern style(context, StructUnionNameStyle, "style_regex", "is not lower_snake_case ending in `_t`");
  for (const ast::Item& item : context.items()) {
    const auto* type = item.get_if<ast::Typedef>();
    if (type && type->ty.struct_type()) style.judge(spelling(type->ty.struct_type()->keyword), type->name, findings);
  }
}

}  // namespace struct_union_name_style

const Rule StructUnionNameStyle{
    .name = "struct-union-name-style",
    .summary = "name struct and union typedefs in lower_snake_case ending in _t",
    .severity = Severity::Style,
    .doc = R"(`packet header;` is two plain words, and the reader has to know that the first is a type. A suffix
says so, and leaves the name `packet` free for a signal.

The name of every `typedef` of a struct or union must match `style_regex` **as a whole**; by default that is
lower_snake_case ending in `_t`. A `typedef` that only renames another type, one inside a subroutine or a
procedural block, and an escaped name are left alone. There is no fix, since a rename reaches beyond the line.)",
    .default_on = true,
    .options = struct_union_name_style::Options,
    .check = struct_union_name_style::check,
};

}  // namespace vlog_linter::rules
