#include "tarvex_mcp/tools/format.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "base/contain.hpp"
#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_mcp/apply.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/diagnostics.hpp"
#include "tarvex_mcp/tools/selection.hpp"
#include "tarvex_settings/formatter_config.hpp"
#include "vlog_fixer/fix.hpp"
#include "vlog_formatter/format.hpp"
#include "vlog_linter/lint.hpp"

namespace tarvex_mcp::tools::format {
namespace {

constexpr std::size_t MaxLines = 200;

Answer refusal(std::string message) { return {.error = true, .text = std::move(message)}; }

// What one call shares among its files: the project files found so far and the lint set-ups.
struct Call {
  project::Project& project;
  tarvex_core::Discovery discovery{true};
  diagnostics::Runs runs;
  bool fix = false;
};

// The safe fixes applied until none is left, at most ten rounds, with the project as the lint oracle.
base::Result<std::string> fixed(Call& call, const base::Path& path, const std::string& text) {
  const std::shared_ptr<diagnostics::Run> run = TRY(call.runs.for_file(path));
  const tarvex_project::IndexMentions oracle(call.project.index, call.project.index.file_id(path));
  const vlog_linter::LintSettings settings = diagnostics::settings_for(*run, path, &oracle);
  const auto lint = [&](const vlog_linter::ParsedSource& source) {
    return vlog_linter::lint_with(vlog_linter::LintContext(source, settings), run->rules, run->waivers);
  };
  const vlog_linter::ParsedSource source = vlog_linter::ParsedSource::parse(text);
  vlog_fixer::FixedText result = TRY(vlog_fixer::fix_text(source, lint, vlog_linter::Applicability::Safe));
  return std::move(result.text);
}

// The formatted text, or why there is none.
base::Result<std::string> formatted(Call& call, const base::Path& path, const std::string& text) {
  std::string input = call.fix ? TRY(fixed(call, path, text)) : text;
  const tarvex_core::SharedConfig config = TRY(call.discovery.for_file(path));
  const vlog_formatter::Config style = tarvex_settings::formatter_config(*config);
  base::Result<vlog_formatter::Formatted, base::Thrown> outcome =
      base::contain([&] { return vlog_formatter::format_text(input, style); });
  if (!outcome)
    return base::fail(outcome.error().out_of_memory ? outcome.error().sentence("formatting")
                                                    : std::string("the formatter panicked"));
  if (!*outcome) return base::fail(outcome->error().to_string());
  return std::move(**outcome);
}

}  // namespace

Answer format(project::Project& project, const json::Json& arguments) {
  const json::Json* files = json::member(arguments, "files");
  const std::string_view text =
      files != nullptr && files->is_string() ? base::trim(files->get_ref<const std::string&>()) : "";
  if (text.empty()) return refusal("`files` is empty.");
  const json::Json* fix = json::member(arguments, "fix");
  Call call{.project = project, .fix = fix != nullptr && fix->is_boolean() && fix->get<bool>()};

  base::Result<selection::Selected> selected = selection::select(project, text, "; nothing written.");
  if (!selected) return refusal(std::move(selected).error());

  std::vector<apply::Change> plan;
  // Each file the selection covers that an error left as it is: one that could not be read, though it was read again
  // for this call, or whose configuration, fixes or formatting failed. Any of them makes the answer an error, whatever
  // the others did: the agent asked for that file. Large files are left out as ever.
  std::vector<std::string> failures;
  std::unordered_set<std::string_view> large;
  for (const base::Path& path : project.files.large) large.insert(path.bytes());
  for (const source::WholeSet::SetAside& file : selected->never_indexed) {
    if (large.contains(file.path.bytes())) continue;
    failures.push_back(fmt::format("not formatted: {} ({})", project.relative(file.path), file.reason));
  }
  for (const base::Path& path : selected->paths) {
    base::Result<std::string> read = base::os::read_text(path);
    if (!read) return refusal(fmt::format("cannot read `{}`: {}", project.relative(path), read.error()));
    base::Result<std::string> result = formatted(call, path, *read);
    if (!result) {
      failures.push_back(
          fmt::format("not formatted: {} ({})", project.relative(path), render::one_line(result.error())));
      continue;
    }
    plan.push_back({.path = path, .before = std::move(*read), .after = std::move(*result)});
  }
  if (plan.empty()) return refusal(base::join(failures, "; "));
  const base::Result<apply::Written> written = apply::run(project.roots, *project.waits, plan);
  if (!written) return refusal(written.error());

  std::vector<std::string> lines{
      fmt::format("formatted {} ({} unchanged)", render::count(plan.size(), "file"), written->unchanged.size())};
  const bool failed = !failures.empty();
  std::ranges::move(failures, std::back_inserter(lines));
  render::warnings(lines, written->leftovers);
  render::capped(lines, MaxLines);
  return {.error = failed, .text = Answer::lines(lines)};
}

}  // namespace tarvex_mcp::tools::format
