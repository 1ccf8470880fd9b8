#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace proper_parameter_declaration {

constexpr OptionSpec Options[] = {
    {.name = "package_allow_parameter", .description = "accept `parameter` in a package body"},
    {.name = "package_allow_localparam", .default_bool = true, .description = "accept `localparam` in a package body"},
};

// What a package body accepts, looked up once for the file.
struct PackageAllows {
  bool parameter;
  bool localparam;
};

// None when the keyword is in its proper place.
std::optional<Text> complaint(PackageAllows allows, Kw keyword, ItemScope scope) {
  if (keyword == Kw::Parameter) {
    if (scope == ItemScope::Package && allows.parameter) return std::nullopt;
    return Text("`parameter` belongs in a formal parameter list; write `localparam` for a body constant");
  }
  if (keyword != Kw::Localparam) return std::nullopt;
  if (scope == ItemScope::File) return Text("`localparam` belongs in a module, interface, program or class body");
  if (scope == ItemScope::Package && !allows.localparam) {
    return Text("`localparam` is not accepted in a package body by this project's settings");
  }
  return std::nullopt;
}

void check(const LintContext& context, Findings& findings) {
  const PackageAllows allows{context.option_bool(ProperParameterDeclaration, "package_allow_parameter"),
                             context.option_bool(ProperParameterDeclaration, "package_allow_localparam")};
  for (const auto [item, scope] : context.scoped_items()) {
    const auto* decl = item->get_if<ast::ParamDecl>();
    if (!decl || decl->declarators.empty()) continue;
    if (std::optional<Text> message = complaint(allows, decl->keyword, scope)) {
      findings.report(decl->declarators.front().name.range, *std::move(message));
    }
  }
}

}  // namespace proper_parameter_declaration

const Rule ProperParameterDeclaration{
    .name = "proper-parameter-declaration",
    .summary = "declare `parameter` only in a formal parameter list and `localparam` only in a body",
    .severity = Severity::Style,
    .doc = R"(Whether a `parameter` in a body can be overridden depends on whether the header has a `#(...)` list,
and one in a package or class never can. When `parameter` stands only in that list and `localparam` everywhere else,
the keyword tells.

A `parameter` declaration outside a header is reported, and so is a `localparam` at the level of the file. **In a
package the two options decide**; by default only `localparam` is accepted there. Declarations inside subroutines and
procedural blocks are left alone. There is no fix, since some instantiation may override the parameter.)",
    .options = proper_parameter_declaration::Options,
    .check = proper_parameter_declaration::check,
};

}  // namespace vlog_linter::rules
