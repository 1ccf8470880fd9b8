#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace endif_comment {

// The names that one conditional tests, that of its `ifdef` or `ifndef` first.
using Names = std::vector<std::string_view>;

struct Conditional {
  Names names;
  const Token* end;  // the directive that holds its `endif`
};

// Takes the word that the text starts with off it.
std::string_view take_word(std::string_view& text) {
  const std::string_view word(text.begin(), std::ranges::find_if_not(text, base::is_word_char));
  text.remove_prefix(word.size());
  return word;
}

std::string_view take_name(std::string_view& text) {
  text = {std::ranges::find_if_not(text, base::is_blank), text.end()};
  return take_word(text);
}

// Empty when the directives do not pair up, since any `endif` may then close something else than it seems to.
std::vector<Conditional> conditionals_of(const TokenList& tokens) {
  std::vector<Conditional> closed;
  std::vector<Names> open;
  for (const Token& token : tokens) {
    if (!token.is(TokenKind::Directive) || preproc::directive_word(tokens, token) == "define") continue;
    // A directive takes the rest of its line, which may hold further ones.
    for (std::string_view rest = tokens.text(token); rest.contains('`');) {
      rest.remove_prefix(rest.find('`') + 1);
      const std::string_view word = take_word(rest);
      if ((word == "elsif" || word == "endif") && open.empty()) return {};
      if (word == "ifdef" || word == "ifndef") {
        open.push_back({take_name(rest)});
      } else if (word == "elsif") {
        open.back().push_back(take_name(rest));
      } else if (word == "endif") {
        closed.push_back({std::move(open.back()), &token});
        open.pop_back();
      }
    }
  }
  if (!open.empty()) return {};
  return closed;
}

bool mentions_any(std::string_view comment, Names names) {
  std::ranges::sort(names);
  while (!comment.empty()) {
    const std::string_view word = take_word(comment);
    if (word.empty()) {
      comment.remove_prefix(1);
    } else if (std::ranges::binary_search(names, word)) {
      return true;
    }
  }
  return false;
}

// Some tools take a comment that begins with their own name for an instruction.
bool may_name_a_tool(std::string_view name) {
  return std::ranges::all_of(name, base::is_letter) && std::ranges::any_of(name, base::is_lower);
}

void check(const LintContext& context, Findings& findings) {
  const vlog_parser::TokenList& tokens = context.tokens();
  for (const auto& [names, end] : conditionals_of(tokens)) {
    const std::string_view name = names.front();
    if (tokens.text(*end) != "`endif" || name.empty()) continue;
    const vlog_parser::Comment* const trailing = tokens.trailing(*end);
    if (trailing && mentions_any(trailing->text, names)) continue;
    std::vector<Edit> fix;
    if (!trailing && !may_name_a_tool(name)) fix = {Edit::insert(tokens.end_of(*end), fmt::format(" // {}", name))};
    findings.report(tokens.range_of(*end), fmt::format("`endif` has no comment naming its condition `{}`", name),
                    std::move(fix));
  }
}

}  // namespace endif_comment

const Rule EndifComment{
    .name = "endif-comment",
    .summary = "name the condition an `` `endif `` closes in a comment beside it",
    .severity = Severity::Style,
    .doc = R"(Conditional directives are rarely indented and often span pages, so a bare `` `endif `` does not show
which of them it closes.

The rule wants a comment on the line of each `` `endif `` that holds **the name tested by its `` `ifdef ``,
`` `ifndef `` or one of its `` `elsif `` branches** as a whole word: `// SIM` and `/* !SIM */` both do. A
conditional that is written on one line is left alone, and so is a file whose directives do not pair up.

The fix only adds such a comment, so it is safe. It never changes a comment that is there, and is not offered for a
name that is a plain word with lower-case letters, since some tools read a comment that begins with their own name
as an instruction.)",
    .fix = Applicability::Safe,
    .check = endif_comment::check,
};

}  // namespace vlog_linter::rules
