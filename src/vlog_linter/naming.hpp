// What the rules on the style of names share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vlog_linter/regex.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::naming {

// An escaped name is mostly a tool's and a macro use has no spelling yet, so neither is held to a convention.
constexpr bool is_judged(std::string_view name) { return !is_escaped(name) && !is_macro_name(name); }

// "`a`, `b` or `c`"; the word before the last may be another.
std::string alternatives(std::span<const std::string_view> texts, std::string_view last_word = "or");
std::string alternatives(std::span<const std::string> texts, std::string_view last_word = "or");

// The convention that a pattern option of a rule sets.
class Pattern {
 public:
  // `phrase` describes the default convention, as in "is not lower_snake_case".
  Pattern(const LintContext& context, const Rule& rule, std::string_view option, std::string_view phrase = {});

  // A pattern that does not compile fits every name.
  bool fits(std::string_view name) const;
  // Reports a name that does not fit: "{what} `{name}` {phrase}", or with the pattern when the user chose it.
  void judge(std::string_view what, const ast::Name& name, Findings& findings) const;

 private:
  std::string_view text_;
  std::string_view phrase_;
  bool chosen_by_user_;
  const std::optional<Regex>& compiled_;
};

}  // namespace vlog_linter::naming
