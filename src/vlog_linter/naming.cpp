#include "vlog_linter/naming.hpp"

#include <vector>

#include <fmt/core.h>

namespace vlog_linter::naming {

std::string alternatives(std::span<const std::string_view> texts, std::string_view last_word) {
  std::string list;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) list += i + 1 < texts.size() ? ", " : fmt::format(" {} ", last_word);
    list += fmt::format("`{}`", texts[i]);
  }
  return list;
}

std::string alternatives(std::span<const std::string> texts, std::string_view last_word) {
  return alternatives(std::vector<std::string_view>(texts.begin(), texts.end()), last_word);
}

Pattern::Pattern(const LintContext& context, const Rule& rule, std::string_view option, std::string_view phrase)
    : text_(context.option_text(rule, option)),
      phrase_(phrase),
      chosen_by_user_(context.option_is_set(rule, option)),
      compiled_(context.option_patterns(rule, option).front()) {}

bool Pattern::fits(std::string_view name) const { return !compiled_ || compiled_->is_match(name); }

void Pattern::judge(std::string_view what, const ast::Name& name, Findings& findings) const {
  if (!is_judged(name.text) || fits(name.text)) return;
  findings.report(name.range, chosen_by_user_ ? fmt::format("{} `{}` does not match `{}`", what, name.text, text_)
                                              : fmt::format("{} `{}` {}", what, name.text, phrase_));
}

}  // namespace vlog_linter::naming
