#include "base/utf8.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace posix_eof {

// What the file's last line break looks like.
std::string missing_line_break(std::string_view text) {
  const bool uses_returns = text.substr(0, text.rfind('\n') + 1).ends_with("\r\n");
  return uses_returns && !text.ends_with('\r') ? "\r\n" : "\n";
}

void check(const LintContext& context, Findings& findings) {
  const std::string_view text = context.text();
  if (text.empty() || text == base::ByteOrderMark || text.ends_with('\n')) return;
  const auto end = static_cast<std::uint32_t>(text.size());
  // After a backslash the line break would be a continuation.
  const bool would_continue = text.substr(0, text.find_last_not_of(" \t\r") + 1).ends_with('\\');
  std::vector<Edit> fix;
  if (!would_continue) fix = {Edit::insert(end, missing_line_break(text))};
  findings.report(TextRange::empty_at(end), "file does not end with a newline", std::move(fix));
}

}  // namespace posix_eof

const Rule PosixEof{
    .name = "posix-eof",
    .summary = "end the file with a newline",
    .severity = Severity::Style,
    .doc = R"(A last line without a line break is not a line to many tools. When files are concatenated or included
it runs into what follows, so a closing comment swallows code, and appending to the file shows in a diff as a
change of that line.

The rule reports a file that is not empty and **does not end in a line feed**; further empty lines are not its
concern. The fix adds one, with a carriage return if the line before has one. That changes no token, so it is safe;
it is not offered after a backslash, which it would turn into a continuation.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = posix_eof::check,
};

}  // namespace vlog_linter::rules
