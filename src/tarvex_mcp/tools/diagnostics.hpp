// The tool `check`: parse errors and lint findings of one file, of the indexed files under a directory or matching a
// pattern, or of the whole design, under the configuration that governs each file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/answer.hpp"
#include "tarvex_project/mentions.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace tarvex_mcp::tools::diagnostics {

// One configuration's lint set-up: the same for every file it governs. Only `waiver_use` changes once it is built:
// the lint runs of one call mark there which waiver-file directives waived something.
struct Run {
  std::vector<const vlog_linter::Rule*> rules;
  vlog_linter::ExternalWaivers waivers;
  vlog_linter::RuleOptions options;
  std::uint64_t line_length = 100;
  std::uint64_t indent = 2;
  vlog_linter::WaiverUse waiver_use;
};

// The set-ups of one tool call, one per configuration file; a file that no configuration governs has the
// absent key, which comes first.
class Runs {
 public:
  base::Result<std::shared_ptr<Run>> for_file(const base::Path& path);
  const std::map<std::optional<base::Path>, std::shared_ptr<Run>>& runs() const { return runs_; }

 private:
  tarvex_core::Discovery discovery_;
  std::map<std::optional<base::Path>, std::shared_ptr<Run>> runs_;
};

struct Finding {
  std::string file;  // as the project shows it
  std::string rule;  // "parse-error" for a parse error
  std::string message;
  std::string_view severity;  // "error", "warning" or "style"
  std::uint32_t line;
  std::uint32_t column;  // in bytes
};

// How the run lints the file at `path`; the settings borrow all three.
vlog_linter::LintSettings settings_for(const Run& run, const base::Path& path,
                                       const tarvex_project::IndexMentions* oracle);

// One file's lint findings, after its waivers; the file's waiver-file uses are merged into the run's.
std::vector<vlog_linter::Violation> violations(Run& run, const base::Path& path,
                                               const project::analysis::Analysis& analysis,
                                               const tarvex_project::IndexMentions* oracle);

Answer check(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::diagnostics
