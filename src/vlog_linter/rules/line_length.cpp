#include <algorithm>

#include <fmt/core.h>

#include "base/utf8.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace line_length {

constexpr OptionSpec Options[] = {{
    .name = "length",
    .kind = OptionKind::Int,
    .default_int = 100,
    .min = 40,
    .max = 400,
    .description = "the widest line accepted; unset means the width the formatter uses",
}};

std::uint64_t limit_of(const LintContext& context) {
  if (!context.option_is_set(LineLength, "length")) return context.line_length();
  return std::max<std::int64_t>(context.option_int(LineLength, "length"), 1);
}

// One token and no comment, apart from any `;` and `,`.
bool is_unbreakable(const LintContext& context, TextRange line) {
  if (overlaps_comment(context, line)) return false;
  const TokenList& tokens = context.tokens();
  auto token = std::ranges::upper_bound(tokens, line.start, {}, [&](const Token& each) { return tokens.end_of(each); });
  int count = 0;
  for (; token != tokens.end() && token->start() < line.end && count < 2; ++token) {
    count += !token->is(Sym::Semi) && !token->is(Sym::Comma);
  }
  return count == 1;
}

std::size_t size_of_first_chars(std::string_view text, std::uint64_t count) {
  std::size_t size = 0;
  for (; count > 0; --count) size += base::decode_char(text.substr(size)).size;
  return size;
}

// A file written with CRLF line ends has a carriage return at the end of each line, which no editor shows.
TextRange without_carriage_return(const LintContext& context, TextRange line) {
  if (!line.empty() && context.text()[line.end - 1] == '\r') --line.end;
  return line;
}

void check(const LintContext& context, Findings& findings) {
  const std::uint64_t limit = limit_of(context);
  for (const TextRange whole : context.line_ranges()) {
    if (whole.size() <= limit) continue;
    const TextRange line = without_carriage_return(context, whole);
    const std::string_view text = line.slice(context.text());
    const std::size_t count = base::count_chars(text);
    if (count <= limit || is_unbreakable(context, line)) continue;
    findings.report({static_cast<std::uint32_t>(line.start + size_of_first_chars(text, limit)), line.end},
                    fmt::format("line is {} characters; the limit is {}", count, limit));
  }
}

}  // namespace line_length

const Rule LineLength{
    .name = "line-length",
    .summary = "keep lines within the configured width",
    .severity = Severity::Style,
    .doc = R"(A line that runs past the window is read only in part, and a side-by-side diff has half the room. The
limit is the width that the formatter uses for the file, unless `length` sets another. Characters are counted, not
bytes; a tab counts as one, and the carriage return of a CRLF line end not at all.

**A line that holds a single token cannot be broken and is left alone**: a long string, a directive or a macro use,
perhaps with a `;` or `,`. A comment on the line ends that excuse. There is no fix; run the formatter.)",
    .default_on = true,
    .options = line_length::Options,
    .check = line_length::check,
};

}  // namespace vlog_linter::rules
