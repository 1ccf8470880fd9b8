#include "tarvex_mcp/tools/diagnostics.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/selection.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "tarvex_settings/formatter_config.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_linter/parse_errors.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/setup.hpp"

namespace tarvex_mcp::tools::diagnostics {
namespace {

namespace os = base::os;
using vlog_linter::Violation;

constexpr std::size_t MaxFindings = 200;

base::Result<std::shared_ptr<Run>> build_run(const tarvex_core::FileConfig& config) {
  // A bad waiver file refuses the set-up with its first problem, as a bad option entry does.
  base::Result<vlog_linter::LintSetup, vlog_linter::SetupRefusal> setup =
      vlog_linter::lint_setup(config, {.sight = vlog_linter::Sight::Project,
                                       .repeats = vlog_linter::Repeats::ReadEach,
                                       .on_problem = vlog_linter::OnProblem::Refuse});
  if (!setup) return base::fail(std::move(setup).error().message);
  const vlog_formatter::Config style = tarvex_settings::formatter_config(config.format);
  auto run = std::make_shared<Run>();
  run->rules = std::move(setup->rules);
  run->waivers = std::move(setup->waivers);
  run->options = std::move(setup->options);
  run->line_length = style.line_length;
  run->indent = style.indent;
  return run;
}

Finding lint_finding(std::string file, const vlog_parser::LineIndex& lines, std::string_view text,
                     const Violation& violation) {
  const std::uint32_t offset = std::min<std::uint32_t>(violation.range.start, text.size());
  const std::span<const std::uint32_t> starts = lines.line_starts();
  const std::size_t line = std::ranges::upper_bound(starts, offset) - starts.begin();
  return {.file = std::move(file),
          .rule = std::string(violation.rule),
          .message = std::string(violation.message.view()),
          .severity = vlog_linter::word_of(violation.severity),
          .line = static_cast<std::uint32_t>(line),
          .column = offset - starts[line - 1] + 1};
}

// How many lines a file that does not parse takes: the first error of each fault when the file is checked alone,
// one line when it is one of many, so that the few files that do not parse leave the room to the findings.
enum class ParseErrorLines : std::uint8_t { EachFault, OnePerFile };

void add_parse_errors(const std::string& shown, std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                      ParseErrorLines lines, std::vector<Finding>& findings) {
  const std::vector<const vlog_parser::ParseDiagnostic*> errors = vlog_linter::reported_parse_errors(diagnostics);
  const std::size_t kept =
      lines == ParseErrorLines::OnePerFile ? std::min<std::size_t>(errors.size(), 1) : errors.size();
  for (std::size_t at = 0; at < kept; ++at) {
    findings.push_back({.file = shown,
                        .rule = "parse-error",
                        .message = errors[at]->message,
                        .severity = "error",
                        .line = errors[at]->line,
                        .column = errors[at]->col});
  }
  if (kept < errors.size()) {
    findings.back().message +=
        fmt::format(" (and {} further on)", render::count(errors.size() - kept, "more parse error"));
  }
}

base::Result<std::vector<Finding>> file_findings(std::span<const base::Path> roots, Runs& runs, const base::Path& path,
                                                 const project::analysis::Analysis& analysis,
                                                 const tarvex_project::IndexMentions& mentions, ParseErrorLines lines) {
  const std::string shown = project::relative(roots, path);
  const std::shared_ptr<Run> run = TRY(runs.for_file(path));
  std::vector<Finding> findings;
  add_parse_errors(shown, analysis.errors, lines, findings);
  for (const Violation& violation : violations(*run, path, analysis, &mentions)) {
    findings.push_back(lint_finding(shown, analysis.line_index, analysis.text, violation));
  }
  return findings;
}

using SetAside = source::WholeSet::SetAside;

struct Linted {
  std::vector<Finding> findings;
  std::vector<SetAside> unread;  // files of the list that no longer read
};

void add_unused_waivers(const project::Project& project, const Runs& runs, std::vector<Finding>& findings) {
  for (const auto& [key, run] : runs.runs()) {
    std::vector<std::string_view> rules_run;
    for (const vlog_linter::Rule* rule : run->rules) rules_run.push_back(rule->name);
    if (std::ranges::find(rules_run, "unused-waiver") == rules_run.end()) continue;
    for (const vlog_linter::UnusedReport& report : run->waivers.unused(run->waiver_use, rules_run)) {
      const vlog_parser::LineIndex lines(report.text);
      for (const Violation& violation : report.violations) {
        findings.push_back(lint_finding(project.relative(report.path), lines, report.text, violation));
      }
    }
  }
}

base::Result<Linted> lint_paths(project::Project& project, Runs& runs, std::span<const base::Path> paths,
                                bool report_unused) {
  const tarvex_project::Census census = tarvex_project::Census::of(project.index);
  Linted linted;
  for (const base::Path& path : paths) {
    base::Result<std::string> text = os::read_text(path);
    if (!text) {
      linted.unread.push_back({path, fmt::format("no longer reads: {}", text.error())});
      continue;
    }
    const std::shared_ptr<const project::analysis::Analysis> analysis =
        project::analysis::Analysis::of(std::move(*text));
    const tarvex_project::IndexMentions mentions(project.index, project.index.file_id(path), &census);
    std::vector<Finding> findings =
        TRY(file_findings(project.roots, runs, path, *analysis, mentions, ParseErrorLines::OnePerFile));
    std::ranges::move(findings, std::back_inserter(linted.findings));
  }
  if (report_unused) add_unused_waivers(project, runs, linted.findings);
  return linted;
}

Answer rendered(const project::Project& project, Linted linted, std::vector<SetAside> set_aside) {
  std::vector<std::string> lines;
  if (linted.findings.empty()) lines.push_back("ok");
  const auto rank = [](const Finding& finding) {
    return finding.severity == "error" ? 0 : finding.severity == "warning" ? 1 : 2;
  };
  std::ranges::stable_sort(linted.findings, {}, rank);
  for (const Finding& finding : linted.findings) {
    lines.push_back(fmt::format("{}:{}:{} {} {} [{}]", finding.file, finding.line, finding.column, finding.severity,
                                render::one_line(finding.message), finding.rule));
  }
  render::capped(lines, MaxFindings);
  std::ranges::move(linted.unread, std::back_inserter(set_aside));
  // The files a list covers that were never read: too large, unreadable at the last walk, or no longer readable.
  if (const std::optional<std::string> warning = source::WholeSet::warning(set_aside, project)) {
    render::warnings(lines, std::vector<std::string>{*warning});
  }
  return {.text = Answer::lines(lines)};
}

Answer refusal(std::string message) { return {.error = true, .text = std::move(message)}; }

Answer check_single(project::Project& project, Runs& runs, const base::Path& path) {
  const base::Result<std::shared_ptr<const project::analysis::Analysis>> analysis = project.analysis(path);
  if (!analysis) return refusal(analysis.error());
  const tarvex_project::IndexMentions mentions(project.index, project.index.file_id(path));
  base::Result<std::vector<Finding>> findings =
      file_findings(project.roots, runs, path, **analysis, mentions, ParseErrorLines::EachFault);
  if (!findings) return refusal(std::move(findings).error());
  return rendered(project, {.findings = std::move(*findings)}, {});
}

}  // namespace

base::Result<std::shared_ptr<Run>> Runs::for_file(const base::Path& path) {
  const tarvex_core::SharedConfig config = TRY(discovery_.for_file(path));
  const auto found = runs_.find(config->path);
  if (found != runs_.end()) return found->second;
  std::shared_ptr<Run> run = TRY(build_run(*config));
  runs_.emplace(config->path, run);
  return run;
}

vlog_linter::LintSettings settings_for(const Run& run, const base::Path& path,
                                       const tarvex_project::IndexMentions* oracle) {
  return {
      .path = &path,
      .options = &run.options,
      .oracle = oracle,
      .indent = std::max<std::uint64_t>(run.indent, 1),
      .line_length = std::max<std::uint64_t>(run.line_length, 1),
  };
}

std::vector<Violation> violations(Run& run, const base::Path& path, const project::analysis::Analysis& analysis,
                                  const tarvex_project::IndexMentions* oracle) {
  const vlog_linter::LintSettings settings = settings_for(run, path, oracle);
  const vlog_linter::LintContext context(analysis.tokens, analysis.file, analysis.line_index, &analysis.semantics,
                                         analysis.errors, settings);
  vlog_linter::LintResult result = vlog_linter::lint_with(context, run.rules, run.waivers);
  run.waiver_use.merge(result.waivers_used);
  return std::move(result.violations);
}

Answer check(project::Project& project, const json::Json& arguments) {
  Runs runs;
  const json::Json* file = json::member(arguments, "file");
  const bool whole = file == nullptr || !file->is_string();
  const std::string_view text = whole ? "" : base::trim(file->get_ref<const std::string&>());
  if (!whole && text.empty()) return refusal("`file` is empty.");
  base::Result<selection::Selected> selected = selection::select(project, text, ".");
  if (!selected) return refusal(std::move(selected).error());
  if (selected->single) return check_single(project, runs, selected->paths.front());
  base::Result<Linted> linted = lint_paths(project, runs, selected->paths, whole);
  if (!linted) return refusal(std::move(linted).error());
  return rendered(project, std::move(*linted), std::move(selected->never_indexed));
}

}  // namespace tarvex_mcp::tools::diagnostics
