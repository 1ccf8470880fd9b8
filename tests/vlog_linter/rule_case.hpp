// The case files of rules/. Each is named after a rule and holds cases like this one:
//
//     === what the case shows
//     --- option length = 40
//     module m;
//       wire w;«;»
//     //! the message of the first finding that starts on the line above
//     endmodule
//     --- fixed
//     module m;
//       wire w;
//     endmodule
//
// « and » enclose the range of each finding; the rule must report these and nothing else. The `//!` lines are taken
// out before the source is linted, and a finding without one may say anything. What cannot be seen is drawn:
// `→` is a tab, `·` a space, `␍` a carriage return, and `∎` ends a text that has no final line feed.
//
//     --- option NAME = VALUE   as in tarvex.toml
//     --- path NAME             the file's name; without it there is none
//     --- with RULE             another rule of the run
//     --- broken                the source is meant to have a syntax error
//     --- fixed                 then the text once nothing is left to fix; needed when any finding has a fix
//     --- other                 then another file of the project; without one the run cannot see a project
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vlog_parser/span.hpp"

struct MarkedFinding {
  vlog_parser::TextRange range;
  std::optional<std::string> message;
};

struct RuleCase {
  std::string title;  // with its file and line
  std::vector<std::pair<std::string, std::string>> options;
  std::optional<std::string> path;
  std::vector<std::string> with_rules;
  bool broken = false;
  std::string source;
  std::vector<MarkedFinding> findings;  // ascending by range
  std::optional<std::string> fixed;
  std::vector<std::string> others;
};

// Throws when the file is missing or malformed.
std::vector<RuleCase> read_rule_cases(const std::string& path);
