// The editor's settings of the section `tarvex`. Every key is read on its own: a missing key, or one of the wrong
// type or range, leaves that one setting at its default. Only the lint keys say what they ignored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvex_server/server/message.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/violation.hpp"

namespace tarvex_server::server {

struct ClientSettings {
  std::optional<std::uint64_t> line_length;
  std::optional<std::uint64_t> indent;
  std::vector<std::string> exclude;
  std::optional<std::string> filelist;
  std::optional<std::string> format_style;
  std::optional<bool> uvm_utils_indent;
  std::optional<std::string> begin_placement;
  std::optional<std::string> else_placement;
  std::optional<std::string> else_after_label;
  std::optional<std::string> port_lists;
  std::optional<std::string> list_indent;
  std::optional<std::string> alignment;
  std::optional<std::uint64_t> connection_align_min;
  std::uint64_t max_file_size = 1 << 20;
  bool log_files = true;
  bool scope_is_workspace = false;
  std::uint64_t scope_depth = 2;
  bool persist = true;
  std::optional<std::string> cache_path;
  std::uint64_t large_file_threshold = 4 << 20;
  vlog_linter::RuleOptions lint_options;
  std::vector<std::string> lint_select;
  std::vector<std::string> lint_ignore;
  std::map<vlog_linter::Severity, bool> lint_severity = every_class_on();
  std::map<std::string, bool> lint_rules;
  std::vector<std::string> lint_waivers;
  std::optional<bool> inline_templates;
  std::optional<bool> inline_instantiation;
  std::optional<bool> inline_keywords;
  std::optional<bool> auto_end;
  bool format_on_save = false;
  std::vector<std::string> option_warnings;  // about `lint.options`
  std::vector<std::string> rule_warnings;    // about `lint.select` and `lint.ignore`

  static std::map<vlog_linter::Severity, bool> every_class_on();
};

// The six lint values, which decide whether diagnostics must be published again.
struct LintSelection {
  std::vector<std::string> select;
  std::vector<std::string> ignore;
  std::map<vlog_linter::Severity, bool> severity;
  std::map<std::string, bool> rules;
  vlog_linter::RuleOptions options;
  std::vector<std::string> waivers;

  friend bool operator==(const LintSelection&, const LintSelection&) = default;
};

// From an object whose member `tarvex` holds the settings; anything else gives the defaults.
ClientSettings from_payload(const Json& payload);
LintSelection lint_selection(const ClientSettings& settings);

}  // namespace tarvex_server::server
