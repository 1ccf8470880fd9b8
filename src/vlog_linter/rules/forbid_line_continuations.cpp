#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace forbid_line_continuations {

void check(const LintContext& context, Findings& findings) {
  for (const Token& token : context.rare_tokens()) {
    if (!token.is(TokenKind::String)) continue;
    const std::string_view text = context.tokens().text(token);
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 2)) {
      const std::string_view rest = text.substr(at + 1);
      if (!rest.starts_with('\n') && !rest.starts_with("\r\n")) continue;
      const auto backslash = static_cast<std::uint32_t>(token.start() + at);
      findings.report({backslash, backslash + 1},
                      R"(string literal is broken with a `\` line continuation; write `{"...", "..."}` instead)");
    }
  }
}

}  // namespace forbid_line_continuations

const Rule ForbidLineContinuations{
    .name = "forbid-line-continuations",
    .summary = "do not break a string literal across lines with a backslash continuation",
    .severity = Severity::Style,
    .doc = R"(When a string goes on after a backslash, the indentation of the next line becomes part of it. The line
can then not be indented with its neighbours, and one invisible blank after the backslash breaks the file. A
concatenation of two strings has neither problem.

Each continuation inside a string literal is reported. **The continued lines of a `` `define `` are left alone**,
since a macro has no other way to span lines. There is no fix: only the author knows whether the blanks were meant.)",
    .default_on = true,
    .check = forbid_line_continuations::check,
};

}  // namespace vlog_linter::rules
