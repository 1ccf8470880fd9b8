// The table of all rules, and the choice of those that a run uses.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter {

using RuleList = std::span<const Rule* const>;

// Ascending by name.
RuleList all_rules();
// Null when there is none.
const Rule* rule_by_name(std::string_view name);
// The rule of that name, or all rules of the severity that the word names, ascending. Empty for any other word.
// A lookup in the table: the servers ask it for each name of a selection, at each lint run.
RuleList rules_named(std::string_view word);

// The refusal of a word that names no rule and no severity, which lists the words that do.
std::string unknown_rule(std::string_view word);

// Whether a run has an oracle for the other files.
enum class Sight : std::uint8_t { OneFile, Project };

// The rules that `select` names, in the order of first mention, or the default ones when it is empty; less those
// that `ignore` names. A word that names nothing is refused.
base::Result<std::vector<const Rule*>> select_rules(std::span<const std::string> select,
                                                    std::span<const std::string> ignore, Sight sight);

}  // namespace vlog_linter
