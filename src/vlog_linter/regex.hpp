// The regular expressions that rule options are written in. docs/waivers.md describes the dialect.
#pragma once

#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "vlog_linter/regex/program.hpp"

namespace vlog_linter {

// A compiled pattern. It never changes, so any number of threads may match with it at once.
class Regex {
 public:
  // The error says why the text is not a pattern.
  static base::Result<Regex> compile(std::string_view pattern);

  // Whether the pattern matches the whole text. It never backtracks: the time is at most the length of
  // the text times that of the pattern.
  bool is_match(std::string_view text) const;

 private:
  explicit Regex(regex::Program program) : program_(std::move(program)) {}

  regex::Program program_;
};

}  // namespace vlog_linter
