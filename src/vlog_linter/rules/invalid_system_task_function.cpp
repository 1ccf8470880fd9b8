#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace invalid_system_task_function {

constexpr std::string_view DefaultSymbols[] = {
    "$psprintf",         "$random",      "$srandom",      "$dist_chi_square", "$dist_erlang",
    "$dist_exponential", "$dist_normal", "$dist_poisson", "$dist_t",          "$dist_uniform",
};

constexpr OptionSpec Options[] = {{
    .name = "symbols",
    .kind = OptionKind::StringList,
    .default_list = DefaultSymbols,
    .description = "system task and function names nothing may call, `$` included",
}};

bool contains(Words words, std::string_view word) { return std::ranges::find(words, word) != words.end(); }

// For one of the default symbols.
std::string_view replacement_of(std::string_view name) {
  if (name == "$psprintf") return "$sformatf";
  return name == "$srandom" ? "process::self().srandom()" : "$urandom";
}

void check(const LintContext& context, Findings& findings) {
  const std::vector<std::string_view> forbidden = context.option_list(InvalidSystemTaskFunction, "symbols");
  for (const Token& token : context.rare_tokens()) {
    if (!token.is(TokenKind::SystemIdent) || !contains(forbidden, context.tokens().text(token))) continue;
    const std::string_view name = context.tokens().text(token);
    findings.report(context.tokens().range_of(token),
                    contains(DefaultSymbols, name)
                        ? fmt::format("`{}` is forbidden; use `{}`", name, replacement_of(name))
                        : fmt::format("`{}` is forbidden by this project's settings", name));
  }
}

}  // namespace invalid_system_task_function

const Rule InvalidSystemTaskFunction{
    .name = "invalid-system-task-function",
    .summary = "do not call a deprecated or non-reproducible system task",
    .severity = Severity::Warning,
    .doc = R"(`$random` and the `$dist_*` functions stand outside SystemVerilog's random stability: they do not
follow the seed of the calling process, so a failing run is hard to repeat. `$psprintf` and `$srandom` are in no
standard. The message names what to write instead.

`symbols` **replaces** that list, and each entry is written with its `$`. Uses inside a macro's definition or
arguments are not seen. There is no fix, since the replacements differ in their sign and in the values they give.)",
    .default_on = true,
    .options = invalid_system_task_function::Options,
    .check = invalid_system_task_function::check,
};

}  // namespace vlog_linter::rules
