#include "tarvex_server/features/lint.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "tarvex_core/discovery.hpp"
#include "tarvex_server/features/lint_trace.hpp"
#include "vlog_fixer/fix.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_linter/setup.hpp"

namespace tarvex_server::features::lint {
namespace {

using Clock = std::chrono::steady_clock;
using tarvex_core::FileConfig;
using tarvex_project::FileId;
using vlog_linter::ExternalWaivers;
using vlog_linter::OnProblem;

// A configuration that cannot be found or read lints with the defaults; formatting tells of its problem.
FileConfig governing_config(const base::Path& path) {
  tarvex_core::Discovery discovery;
  base::Result<tarvex_core::SharedConfig> found = discovery.for_file(path);
  return found ? **found : FileConfig{};
}

// The project's style, else the editor's; a name of no preset, `auto` too, gives none.
std::optional<vlog_formatter::Style> style_of(const FileConfig& config, const ClientLint& client) {
  std::optional<std::string_view> name = config.format.style;
  if (!name && client.format_style) name = *client.format_style;
  return name ? vlog_formatter::preset(*name) : std::nullopt;
}

std::uint64_t measure(std::optional<std::size_t> project, std::optional<std::uint64_t> client,
                      std::optional<std::size_t> preset, std::uint64_t fallback) {
  if (project) return *project;
  if (client) return *client;
  return preset.value_or(fallback);
}

// Every run reads its waiver files afresh, a file named twice twice.
vlog_linter::WaiverFiles read_afresh(std::span<const base::Path> paths) {
  return vlog_linter::read_waiver_files(paths, vlog_linter::Repeats::ReadEach);
}

void add_waivers(Discovered& discovered, ExternalWaivers waivers) {
  for (const ExternalWaivers::Source& source : waivers.sources)
    discovered.waiver_files.push_back({source.path, source.text});
  discovered.waivers.absorb(std::move(waivers));
}

// Files marked removed count too: until the index is rebuilt they still hold a place in it.
bool has_other_file(const vlog_semantic::workspace::WorkspaceIndex& index, std::optional<FileId> self) {
  return index.path_count() > (self ? 1U : 0U);
}

lint_snapshot::Key key_of(const LintRun& run) {
  lint_snapshot::Key key{.waiver_files = run.waiver_files,
                         .options = run.options,
                         .line_length = run.line_length,
                         .indent = run.indent,
                         .has_oracle = run.oracle.has_value()};
  key.rules.reserve(run.rules.size());
  for (const Rule* rule : run.rules) key.rules.push_back(rule->name);
  return key;
}

std::vector<vlog_linter::Violation> lint_document(const DocumentParts& document, const LintRun& run) {
  const vlog_linter::LintSettings settings{
      .path = run.path ? &*run.path : document.path,
      .options = &run.options,
      .oracle = run.oracle ? &*run.oracle : nullptr,
      .indent = std::max<std::uint64_t>(run.indent, 1),
      .line_length = std::max<std::uint64_t>(run.line_length, 1),
  };
  const vlog_linter::LintContext context(document.tokens, document.tree, document.lines, &document.semantics,
                                         document.diagnostics, settings);
  return vlog_linter::lint_with(context, run.rules, run.waivers).violations;
}

}  // namespace

Discovered Discovered::read(const Project& project, const DocumentParts& document) {
  const ClientLint& client = project.client;
  Discovered discovered;
  if (document.path) {
    discovered.path = document.index_path ? *document.index_path : *document.path;
    discovered.config = governing_config(*discovered.path);
  }
  const FileConfig& config = discovered.config;

  // Telling never refuses: a problem is a sentence and the rest holds.
  vlog_linter::LintSetup setup =
      *vlog_linter::lint_setup(config, {.repeats = vlog_linter::Repeats::ReadEach, .on_problem = OnProblem::Tell});
  discovered.options = std::move(setup.options);
  discovered.problems = std::move(setup.problems);
  for (const auto& [key, value] : client.options.values()) discovered.options.insert(key.first, key.second, value);

  const std::optional<vlog_formatter::Style> style = style_of(config, client);
  discovered.line_length = measure(config.format.line_length, client.line_length,
                                   style ? std::optional(style->line_length) : std::nullopt, 100);
  discovered.indent =
      measure(config.format.indent, client.indent, style ? std::optional(style->indent) : std::nullopt, 2);

  discovered.select = std::move(setup.select);
  discovered.ignore = std::move(setup.ignore);
  add_waivers(discovered, std::move(setup.waivers));
  // The editor's own files are told about once, when its settings are applied.
  add_waivers(discovered, read_afresh(editor_waivers(client.waivers, project.roots)).waivers);
  return discovered;
}

LintRun LintRun::from(Discovered discovered, const Project& project) {
  const std::optional<FileId> self = discovered.path ? project.index.file_id(*discovered.path) : std::nullopt;
  LintRun run{
      .waivers = std::move(discovered.waivers),
      .waiver_files = std::move(discovered.waiver_files),
      .config_problems = {.messages = std::move(discovered.problems),
                          .config = discovered.config.path,
                          .fingerprint = lint_project::fingerprint(discovered.config)},
      .path = std::move(discovered.path),
      .options = std::move(discovered.options),
      .line_length = discovered.line_length,
      .indent = discovered.indent,
  };
  if (has_other_file(project.index, self)) run.oracle.emplace(project.index, self, project.census);
  const auto sight = run.oracle ? vlog_linter::Sight::Project : vlog_linter::Sight::OneFile;
  run.rules = enabled_rules(project.client, discovered.select, discovered.ignore, sight);
  return run;
}

LintRun LintRun::for_document(const Project& project, const DocumentParts& document) {
  if (!lint_trace::armed()) return from(Discovered::read(project, document), project);

  const Clock::time_point start = Clock::now();
  Discovered discovered = Discovered::read(project, document);
  const double config_ms = lint_trace::elapsed_ms(start);
  const std::size_t waivers = discovered.waiver_files.size();
  const bool toml = discovered.config.path.has_value();

  const Clock::time_point built = Clock::now();
  LintRun run = from(std::move(discovered), project);
  lint_trace::Group& group = lint_trace::current();
  group.config += config_ms;
  group.build += lint_trace::elapsed_ms(built);
  group.waivers += waivers;
  group.toml = group.toml || toml;
  return run;
}

std::vector<const Rule*> named(std::span<const std::string> names) {
  std::vector<const Rule*> rules;
  for (const std::string& name : names) {
    const vlog_linter::RuleList some = vlog_linter::rules_named(name);
    rules.insert(rules.end(), some.begin(), some.end());
  }
  return rules;
}

std::vector<const Rule*> enabled_rules(const ClientLint& client, std::span<const std::string> select,
                                       std::span<const std::string> ignore, vlog_linter::Sight sight) {
  const std::span<const std::string> selection = client.select.empty() ? select : client.select;
  std::set<std::string_view> chosen;
  if (!selection.empty()) {
    for (const Rule* rule : named(selection)) chosen.insert(rule->name);
  } else {
    for (const Rule* rule : vlog_linter::all_rules()) {
      if (rule->default_on || (rule->needs_workspace && sight == vlog_linter::Sight::Project)) {
        chosen.insert(rule->name);
      }
    }
  }
  for (const auto& [severity, on] : client.severity) {
    if (on) continue;
    std::erase_if(chosen, [&](std::string_view name) { return vlog_linter::rule_by_name(name)->severity == severity; });
  }
  for (const auto& [name, on] : client.rules) {
    const Rule* rule = vlog_linter::rule_by_name(name);
    if (!rule) continue;
    if (on) {
      chosen.insert(rule->name);
    } else {
      chosen.erase(rule->name);
    }
  }
  // After the switches, so that an excluded rule stays off even when `lint.rules` turns it on.
  for (const Rule* rule : named(client.ignore.empty() ? ignore : client.ignore)) chosen.erase(rule->name);

  std::vector<const Rule*> rules;
  for (const Rule* rule : vlog_linter::all_rules()) {
    if (chosen.contains(rule->name)) rules.push_back(rule);
  }
  return rules;
}

std::vector<base::Path> editor_waivers(std::span<const std::string> names, std::span<const base::Path> roots) {
  std::vector<base::Path> paths;
  for (const std::string& name : names) {
    const base::Path path(name);
    paths.push_back(roots.empty() || path.is_absolute() ? path : roots.front().join(path));
  }
  return paths;
}

std::vector<std::string> editor_waiver_warnings(const ClientLint& client, std::span<const base::Path> roots) {
  std::vector<std::string> warnings;
  for (const std::string& problem : read_afresh(editor_waivers(client.waivers, roots)).problems) {
    warnings.push_back(fmt::format("tarvex: tarvex.lint.waivers: {}; ignored", problem));
  }
  return warnings;
}

std::optional<base::Path> index_spelling(const state::Workspace& workspace, const state::Document& document) {
  if (!document.path) return std::nullopt;
  const std::optional<FileId> file = workspace.index_file_id(*document.path);
  const base::Path* spelling = file ? workspace.index().path_of(*file) : nullptr;
  return spelling ? std::optional(*spelling) : std::nullopt;
}

Findings found(const DocumentParts& document, const state::LintSlot& slot, const LintRun& run) {
  const lint_snapshot::Key key = key_of(run);
  const auto compute = [&] { return lint_document(document, run); };
  if (!lint_trace::armed()) return lint_snapshot::read_or(slot, key, compute).findings;

  const Clock::time_point start = Clock::now();
  lint_snapshot::Read read = lint_snapshot::read_or(slot, key, compute);
  lint_trace::Group& group = lint_trace::current();
  group.lint += lint_trace::elapsed_ms(start);
  ++group.passes;
  group.rules = run.rules.size();
  group.violations = read.findings->size();
  group.snapshot =
      read.hit && group.snapshot != lint_trace::Snapshot::Miss ? lint_trace::Snapshot::Hit : lint_trace::Snapshot::Miss;
  return read.findings;
}

std::vector<vlog_linter::Violation> fixable(std::span<const vlog_linter::Violation> violations,
                                            std::span<const vlog_formatter::fence::Region> regions) {
  // A fence keeps its first line's indentation, so it starts where that line does, as the command line has it.
  const auto touches = [&](const vlog_linter::Edit& edit) { return vlog_fixer::touches_fence(regions, edit); };
  std::vector<vlog_linter::Violation> kept;
  for (const vlog_linter::Violation& violation : violations) {
    if (violation.fix && std::ranges::any_of(violation.fix->edits, touches)) continue;
    kept.push_back(violation);
  }
  return kept;
}

}  // namespace tarvex_server::features::lint
