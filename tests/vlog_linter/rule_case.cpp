#include "tests/vlog_linter/rule_case.hpp"

#include <algorithm>
#include <stdexcept>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace {

using base::consume_prefix;

class CaseReader {
 public:
  explicit CaseReader(std::string path) : path_(std::move(path)) {}

  std::vector<RuleCase> read() && {
    const base::Result<std::string> text = base::os::read_text(path_);
    require(text.has_value(), "cannot be read");
    std::string_view rest = *text;
    base::consume_suffix(rest, "\n");
    for (const std::string_view line : base::split(rest, '\n')) read_line(line);
    finish_case();
    return std::move(cases_);
  }

 private:
  void read_line(std::string_view line) {
    ++line_number_;
    if (consume_prefix(line, "=== ")) {
      finish_case();
      cases_.push_back({.title = fmt::format("{}:{}: {}", path_, line_number_, line)});
      text_ = &cases_.back().source;
      return;
    }
    require(!cases_.empty(), "a case begins with `=== `");
    if (consume_prefix(line, "--- ")) {
      read_setting(line);
    } else if (consume_prefix(line, "//! ")) {
      require(next_message_ < cases_.back().findings.size(), "a message without a finding");
      cases_.back().findings[next_message_++].message = line;
    } else {
      read_text_line(line);
    }
  }

  void read_setting(std::string_view line) {
    RuleCase& current = cases_.back();
    if (consume_prefix(line, "option ")) {
      const std::size_t equals = line.find('=');
      current.options.emplace_back(base::trim(line.substr(0, equals)), line.substr(equals + 1));
    } else if (consume_prefix(line, "path ")) {
      current.path = line;
    } else if (consume_prefix(line, "with ")) {
      current.with_rules.emplace_back(line);
    } else if (line == "broken") {
      current.broken = true;
    } else if (line == "fixed") {
      text_ = &current.fixed.emplace();
    } else {
      require(line == "other", "unknown setting");
      text_ = &current.others.emplace_back();
    }
  }

  void read_text_line(std::string_view line) {
    std::vector<MarkedFinding>& findings = cases_.back().findings;
    next_message_ = findings.size();
    const bool ends_text = base::consume_suffix(line, "∎");
    while (!line.empty()) {
      const auto offset = static_cast<std::uint32_t>(text_->size());
      if (consume_prefix(line, "«")) {
        open_.push_back(findings.size());
        findings.push_back({.range = {offset, offset}});
      } else if (consume_prefix(line, "»")) {
        require(!open_.empty(), "a `»` without its `«`");
        findings[open_.back()].range.end = offset;
        open_.pop_back();
      } else {
        *text_ += take_byte(line);
      }
    }
    if (!ends_text) *text_ += '\n';
  }

  static char take_byte(std::string_view& line) {
    if (consume_prefix(line, "→")) return '\t';
    if (consume_prefix(line, "·")) return ' ';
    if (consume_prefix(line, "␍")) return '\r';
    const char byte = line.front();
    line.remove_prefix(1);
    return byte;
  }

  void finish_case() {
    require(open_.empty(), "a `«` without its `»`");
    if (!cases_.empty()) std::ranges::stable_sort(cases_.back().findings, {}, &MarkedFinding::range);
  }

  void require(bool holds, std::string_view problem) const {
    if (!holds) throw std::runtime_error(fmt::format("{}:{}: {}", path_, line_number_, problem));
  }

  std::string path_;
  std::size_t line_number_ = 0;
  std::vector<RuleCase> cases_;
  std::string* text_ = nullptr;    // the one that lines are added to
  std::vector<std::size_t> open_;  // the findings whose `»` is still to come
  std::size_t next_message_ = 0;   // the finding that a `//!` line belongs to
};

}  // namespace

std::vector<RuleCase> read_rule_cases(const std::string& path) { return CaseReader(path).read(); }
