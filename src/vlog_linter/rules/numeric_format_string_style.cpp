#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace numeric_format_string_style {

// Each also exists with `b`, `o` or `h` appended.
constexpr std::string_view RadixTasks[] = {"$display", "$write",   "$strobe",   "$monitor", "$fdisplay",
                                           "$fwrite",  "$fstrobe", "$fmonitor", "$swrite"};
constexpr std::string_view OtherTasks[] = {"$sformat", "$sformatf", "$psprintf", "$info",
                                           "$warning", "$error",    "$fatal"};

struct Radix {
  std::string_view letters;  // of its specifiers, in lower case
  std::string_view word;
  std::string_view zero_prefix;  // empty for decimal, which needs no prefix
  std::string_view tick_prefix;
  std::string_view signed_prefix;
};

constexpr Radix Radixes[] = {
    {"hx", "hexadecimal", "0x", "'h", "'sh"},
    {"b", "binary", "0b", "'b", "'sb"},
    {"o", "octal", "0o", "'o", "'so"},
    {"d", "decimal", "", "'d", "'sd"},
};

bool prints(const ast::Expr& callee) {
  const auto ident = callee.get_if<ast::Ident>();
  if (!ident || !ident->name.starts_with('$')) return false;
  const std::string_view name = ident->name;
  if (std::ranges::count(RadixTasks, name) > 0 || std::ranges::count(OtherTasks, name) > 0) return true;
  return std::string_view("boh").contains(name.back()) &&
         std::ranges::count(RadixTasks, name.substr(0, name.size() - 1)) > 0;
}

// The `%-08.3f` that a text starts with, or nothing.
std::string_view specifier_at(std::string_view text) {
  if (!text.starts_with('%')) return {};
  const std::size_t letter = text.find_first_not_of("0123456789.", text.starts_with("%-") ? 2 : 1);
  return letter < text.size() && base::is_letter(text[letter]) ? text.substr(0, letter + 1) : std::string_view{};
}

// Null when the specifier prints no integer.
const Radix* radix_of(std::string_view specifier) {
  for (const Radix& radix : Radixes) {
    if (radix.letters.contains(base::to_lower(specifier.back()))) return &radix;
  }
  return nullptr;
}

struct Prefix {
  const Radix* radix;
  std::string_view text;  // as written
};

std::optional<Prefix> prefix_ending(std::string_view text) {
  for (const Radix& radix : Radixes) {
    for (const std::string_view prefix : {radix.zero_prefix, radix.tick_prefix, radix.signed_prefix}) {
      if (prefix.empty() || prefix.size() > text.size()) continue;
      const std::string_view tail = text.substr(text.size() - prefix.size());
      if (base::equal_ignoring_case(tail, prefix)) return Prefix{&radix, tail};
    }
  }
  return std::nullopt;
}

std::optional<std::string> complaint(std::string_view before, std::string_view specifier, const Radix& radix) {
  const std::optional<Prefix> prefix = prefix_ending(before);
  if (prefix && prefix->radix != &radix) {
    return fmt::format("`{}` prints {} but follows the prefix `{}`", specifier, radix.word, prefix->text);
  }
  if (prefix || radix.zero_prefix.empty()) return std::nullopt;
  return fmt::format("`{}` has no radix prefix; write `{}` or `{}` before it", specifier, radix.zero_prefix,
                     radix.tick_prefix);
}

void check_string(std::string_view text, TextRange literal, Findings& findings) {
  const Radix* previous = nullptr;
  std::uint32_t previous_end = literal.start;
  for (std::uint32_t offset = literal.start; offset < literal.end;) {
    const std::string_view rest = TextRange{offset, literal.end}.slice(text);
    const std::string_view specifier = specifier_at(rest);
    if (specifier.empty()) {
      offset += rest.starts_with('\\') || rest.starts_with("%%") ? 2 : 1;
      continue;
    }
    const TextRange range{offset, static_cast<std::uint32_t>(offset + specifier.size())};
    const std::string_view before = TextRange{previous_end, offset}.slice(text);
    const Radix* radix = radix_of(specifier);
    // `0x%04h_%04h` prints one number.
    const bool continues = radix == previous && (before.empty() || before == "_");
    if (radix && !continues) {
      if (auto message = complaint(before, specifier, *radix)) findings.report(range, std::move(*message));
    }
    previous = radix;
    offset = previous_end = range.end;
  }
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Expr& expr : context.exprs()) {
    const auto* call = expr.get_if<ast::Call>();
    if (!call || !prints(*call->callee)) continue;
    for (const ast::ExprItem& argument : call->args) {
      if (argument.expr->is<ast::StringLit>()) check_string(context.text(), argument.expr->range, findings);
    }
  }
}

}  // namespace numeric_format_string_style

const Rule NumericFormatStringStyle{
    .name = "numeric-format-string-style",
    .summary = "give a numeric format specifier the radix prefix that matches it",
    .severity = Severity::Style,
    .doc = R"(A `10` in a log may be two, eight, ten or sixteen, and `0x%d` tells the reader something false.

In the string literals given to `$display`, `$sformatf`, `$error` and their kin, a hexadecimal, binary or octal
specifier must directly follow its prefix: `0x` or `'h`, `0b` or `'b`, `0o` or `'o`. A decimal one needs none, and
**no specifier may follow the prefix of another radix**. One that continues the number before it, as in
`0x%04h_%04h`, is left alone, and so are the strings that describe input (`$sscanf`, `$value$plusargs`) and those
inside a macro use. There is no fix, since scripts may read the output.)",
    .check = numeric_format_string_style::check,
};

}  // namespace vlog_linter::rules
