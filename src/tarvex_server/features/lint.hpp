// Linting an open document: the set-up it is linted under, its findings, and those findings as diagnostics.
//
//     const std::optional<base::Path> spelling = lint::index_spelling(workspace, document);
//     const DocumentParts parts = DocumentParts::of(document, spelling ? &*spelling : nullptr);
//     const LintRun run = LintRun::for_document(Project::of(workspace, client_lint, census), parts);
//     for (const std::string& message : problem_log.unsaid(run.config_problems)) warn(message);
//     const lint_snapshot::Findings findings = lint::found(parts, document.lint, run);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_core/config.hpp"
#include "tarvex_project/mentions.hpp"
#include "tarvex_server/features/lint_project.hpp"
#include "tarvex_server/features/lint_snapshot.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_linter/options.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/syntax.hpp"
#include "vlog_linter/violation.hpp"
#include "vlog_linter/waiver_file.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::features::lint {

using lint_snapshot::Findings;
using lint_snapshot::WaiverText;
using vlog_linter::Rule;

// The editor's lint settings under `tarvex`, as the server read them: every name and option already checked.
struct ClientLint {
  std::optional<std::uint64_t> line_length;  // `lineLength`
  std::optional<std::uint64_t> indent;
  std::optional<std::string> format_style;  // `format.style`
  vlog_linter::RuleOptions options;         // `lint.options`
  std::vector<std::string> select;          // `lint.select`: each a rule or a severity class
  std::vector<std::string> ignore;
  std::map<vlog_linter::Severity, bool> severity{{vlog_linter::Severity::Error, true},
                                                 {vlog_linter::Severity::Warning, true},
                                                 {vlog_linter::Severity::Style, true}};
  std::map<std::string, bool, std::less<>> rules;  // `lint.rules`: each an existing rule, on or off
  std::vector<std::string> waivers;                // `lint.waivers`, as written
};

// What the workspace lends to the lint run of one of its documents.
struct Project {
  const ClientLint& client;
  std::span<const base::Path> roots;
  const vlog_semantic::workspace::WorkspaceIndex& index;
  // Of this very index, when the workspace keeps one; it makes asking about names cheap.
  const tarvex_project::Census* census = nullptr;

  static Project of(const state::Workspace& workspace, const ClientLint& client,
                    const tarvex_project::Census* census = nullptr) {
    return {client, workspace.roots, workspace.index(), census};
  }
};

// The parts of an open document that linting reads. All borrowed, and all of one text.
struct DocumentParts {
  const vlog_linter::TokenList& tokens;
  const vlog_linter::ast::SourceFile& tree;
  const vlog_parser::LineIndex& lines;
  const vlog_semantic::Semantics& semantics;
  std::span<const vlog_parser::ParseDiagnostic> diagnostics;  // of the tolerant parse
  const base::Path* path = nullptr;                           // null for a buffer that is no file
  // How the index spells the document's path, when it knows the file by another spelling.
  const base::Path* index_path = nullptr;

  std::string_view text() const { return tree.text(); }

  // `index_path` must outlive the parts; `index_spelling` gives it.
  static DocumentParts of(const state::Document& document, const base::Path* index_path) {
    return {document.tokens,
            document.source,
            document.line_index,
            document.semantics,
            document.parse_diagnostics,
            document.path ? &*document.path : nullptr,
            index_path};
  }
};

// How the workspace index spells the file of a document, when it holds the file; none otherwise.
std::optional<base::Path> index_spelling(const state::Workspace& workspace, const state::Document& document);

// Everything that the project file and the editor say about linting one document, before rules are chosen.
struct Discovered {
  tarvex_core::FileConfig config;        // the defaults when none governs the document or it cannot be read
  std::vector<std::string> select;       // of `[lint] select`, those that name something
  std::vector<std::string> ignore;       // the same of `[lint] ignore`
  vlog_linter::ExternalWaivers waivers;  // the project's files first, then the editor's
  std::vector<WaiverText> waiver_files;
  std::vector<std::string> problems;  // options, `select`, `ignore`, the project's waiver files
  std::optional<base::Path> path;     // the document's path as the index spells it
  vlog_linter::RuleOptions options;
  std::uint64_t line_length = 100;
  std::uint64_t indent = 2;

  // Never fails: a problem is a message, and the rest of the configuration still holds.
  static Discovered read(const Project& project, const DocumentParts& document);
};

// The complete lint set-up of one document, made afresh for each flush or request.
struct LintRun {
  std::vector<const Rule*> rules;  // in the registry's order
  vlog_linter::ExternalWaivers waivers;
  std::vector<WaiverText> waiver_files;
  lint_project::ConfigProblems config_problems;
  std::optional<base::Path> path;
  std::optional<tarvex_project::IndexMentions> oracle;  // when the index holds a file besides the document
  vlog_linter::RuleOptions options;
  std::uint64_t line_length = 100;
  std::uint64_t indent = 2;

  static LintRun for_document(const Project& project, const DocumentParts& document);
  static LintRun from(Discovered discovered, const Project& project);
};

// For each name, the rule of that name or the rules of that severity class; other names give nothing.
std::vector<const Rule*> named(std::span<const std::string> names);

// The rules that a run uses, in the registry's order. `sight` says whether it has an oracle.
std::vector<const Rule*> enabled_rules(const ClientLint& client, std::span<const std::string> select,
                                       std::span<const std::string> ignore, vlog_linter::Sight sight);

// The editor's waiver paths: a relative one lies below the first root, or the working directory without roots.
std::vector<base::Path> editor_waivers(std::span<const std::string> names, std::span<const base::Path> roots);

// What the server logs when the editor's settings are applied: the problems of the editor's waiver files, which the
// lint runs themselves never tell, each as "tarvex: tarvex.lint.waivers: {}; ignored".
std::vector<std::string> editor_waiver_warnings(const ClientLint& client, std::span<const base::Path> roots);

// The findings under `run`: those that `slot` holds when it was filled under the same set-up, else new ones.
Findings found(const DocumentParts& document, const state::LintSlot& slot, const LintRun& run);

// A diagnostic of a finding, its range in the editor's positions.
template <class Range>
struct Diagnostic {
  Range range;
  int severity = 2;  // 1 error, 2 warning, 3 information
  std::string code;  // the rule's name
  std::string message;

  static constexpr std::string_view Source = "tarvex";

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// A finding's severity as the editor numbers it: 1 error, 2 warning, 3 information.
inline int severity_of(const vlog_linter::Violation& violation) {
  return static_cast<int>(std::to_underlying(violation.severity)) + 1;
}

// `positions` turns a byte span into an editor range as every published diagnostic has it, an empty span shown as
// its line.
template <class Positions>
auto diagnostic(const Positions& positions, const vlog_linter::Violation& violation) {
  using Range = decltype(positions.diagnostic_range(violation.range.start, violation.range.end));
  return Diagnostic<Range>{.range = positions.diagnostic_range(violation.range.start, violation.range.end),
                           .severity = severity_of(violation),
                           .code = std::string(violation.rule),
                           .message = std::string(violation.message.view())};
}

// The findings whose fix, if any, writes nowhere in a format-off region; an insertion counts as writing the byte
// at its place.
std::vector<vlog_linter::Violation> fixable(std::span<const vlog_linter::Violation> violations,
                                            std::span<const vlog_formatter::fence::Region> regions);

}  // namespace tarvex_server::features::lint
