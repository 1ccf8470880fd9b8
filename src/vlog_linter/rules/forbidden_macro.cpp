#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace forbidden_macro {

constexpr std::string_view Macros[] = {"uvm_warning"};

constexpr OptionSpec Options[] = {
    {.name = "macros",
     .kind = OptionKind::StringList,
     .default_list = Macros,
     .description = "macro names nothing may invoke, with or without the leading backtick"},
};

void check(const LintContext& context, Findings& findings) {
  std::vector<std::string_view> forbidden = context.option_list(ForbiddenMacro, "macros");
  for (std::string_view& entry : forbidden) base::consume_prefix(entry, "`");
  for (const Token& token : context.rare_tokens()) {
    if (!token.is_macro()) continue;
    const std::string_view name = preproc::macro_name(context.tokens(), token);
    if (name.empty() || std::ranges::count(forbidden, name) == 0) continue;
    findings.report({token.start(), static_cast<std::uint32_t>(token.start() + 1 + name.size())},
                    fmt::format("macro `{}` is forbidden by this project's settings", name));
  }
}

}  // namespace forbidden_macro

const Rule ForbiddenMacro{
    .name = "forbidden-macro",
    .summary = "do not invoke a forbidden macro",
    .severity = Severity::Warning,
    .doc = R"(A project may want to retire a macro, or to keep one of a library's out of its code. By default that
is `` `uvm_warning ``: a warning does not fail a test, so nobody acts on it.

Every use of a macro that is listed in `macros` is reported. **Defining or testing it is not a use**, and one
inside the definition or the arguments of another macro is not seen. An empty list turns the rule off. There is no
fix, since the rule does not know what should take the macro's place.)",
    .default_on = true,
    .options = forbidden_macro::Options,
    .check = forbidden_macro::check,
};

}  // namespace vlog_linter::rules
