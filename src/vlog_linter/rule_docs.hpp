#pragma once

#include <string>

namespace vlog_linter {

// The reference of all rules and their options, in Markdown. docs/rules.md is a copy of it.
std::string rules_markdown();

}  // namespace vlog_linter
