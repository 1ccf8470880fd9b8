#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace forbid_defparam {

void check(const LintContext& context, Findings& findings) {
  for (const Token& token : context.rare_tokens()) {
    if (token.is(Kw::Defparam)) {
      findings.report(context.tokens().range_of(token),
                      "`defparam` is forbidden; override the parameter at the instantiation");
    }
  }
}

}  // namespace forbid_defparam

const Rule ForbidDefparam{
    .name = "forbid-defparam",
    .summary = "override a parameter at the instantiation, not with `defparam`",
    .severity = Severity::Warning,
    .doc = R"(A `defparam` can change any parameter of the design from any file, so an instantiation no longer
shows what is built. IEEE 1800 lists it among the constructs that may be removed from the language.

Every `defparam` statement is reported **once, at its keyword**, however many parameters it sets. The word in a
comment, a string or the definition of a macro is left alone. There is no fix, since the instantiation may be in
another file.)",
    .default_on = true,
    .check = forbid_defparam::check,
};

}  // namespace vlog_linter::rules
