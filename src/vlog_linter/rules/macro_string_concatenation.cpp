#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace macro_string_concatenation {

constexpr std::string_view MacroQuote = "`\"";
constexpr std::string_view Paste = "``";

// Reports the pastes in the string that `rest` begins inside, and returns what follows that string.
std::string_view scan_string(std::string_view rest, std::uint32_t token_end, Findings& findings) {
  for (bool escaped = false; !rest.empty();) {
    if (rest.starts_with(Paste)) {
      const auto start = static_cast<std::uint32_t>(token_end - rest.size());
      findings.report(
          {start, start + 2},
          "token concatenation inside a plain string literal is not evaluated; write the string as `\"...`\"");
      rest.remove_prefix(Paste.size());
      escaped = false;
      continue;
    }
    const char next = rest.front();
    rest.remove_prefix(1);
    if (next == '"' && !escaped) break;
    escaped = next == '\\' && !escaped;
  }
  return rest;
}

void scan_define(const TokenList& tokens, const Token& define, Findings& findings) {
  for (std::string_view rest = tokens.text(define); !rest.empty();) {
    if (rest.starts_with(MacroQuote)) {
      const std::size_t close = rest.find(MacroQuote, MacroQuote.size());
      if (close == std::string_view::npos) return;
      rest.remove_prefix(close + MacroQuote.size());
    } else if (rest.starts_with('"')) {
      rest = scan_string(rest.substr(1), tokens.end_of(define), findings);
    } else {
      rest.remove_prefix(1);
    }
  }
}

void check(const LintContext& context, Findings& findings) {
  for (const Token& token : context.rare_tokens()) {
    if (preproc::directive_word(context.tokens(), token) == "define") scan_define(context.tokens(), token, findings);
  }
}

}  // namespace macro_string_concatenation

const Rule MacroStringConcatenation{
    .name = "macro-string-concatenation",
    .summary = "do not write the `` `` `` concatenation operator inside a plain string",
    .severity = Severity::Warning,
    .doc = R"(The preprocessor does not look into a plain string, so neither a macro's arguments nor the two
backticks that paste tokens together mean anything there: they are printed as they stand. A string that is to be
built from arguments must be quoted with a backtick before each of its two double quotes.

Each pair of backticks inside a plain string **of a `` `define ``** is reported. Strings elsewhere, and pastes
outside strings or in a string quoted the right way, are left alone. There is no fix, since it would change what is
printed.)",
    .check = macro_string_concatenation::check,
};

}  // namespace vlog_linter::rules
