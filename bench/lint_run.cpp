// The lint run of an open document in the language server, against linting the same file alone with the libraries.
#include <algorithm>
#include <vector>

#include <fmt/core.h>

#include "bench/bench.hpp"
#include "tarvex_project/mentions.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/lint.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace {

using bench::Source;
namespace lint = tarvex_server::features::lint;
using tarvex_server::state::Document;

// The largest files that parse, largest first: those whose every keystroke costs the most.
const Source* large_file(std::size_t rank) {
  std::vector<const Source*> files;
  for (const Source& source : bench::sources()) files.push_back(&source);
  std::ranges::sort(files, std::ranges::greater(), [](const Source* source) { return source->text.size(); });
  return rank < files.size() ? files[rank] : nullptr;
}

// The whole project indexed, with the census that the workspace keeps beside it.
struct Project {
  tarvex_server::state::Workspace workspace;
  tarvex_project::Census census;
  lint::ClientLint client;

  Project() {
    std::vector<vlog_semantic::workspace::FileFacts> records;
    for (const Source& source : bench::sources()) {
      records.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
    }
    workspace.index().absorb(std::move(records));
    census = tarvex_project::Census::of(workspace.index());
  }

  static Project& shared() {
    static Project project;
    return project;
  }
};

void label(benchmark::State& state, const Source& file) {
  state.SetLabel(fmt::format("{}, {} bytes", file.path.bytes(), file.text.size()));
}

// Parsed, analysed and linted with the default rules, with no project in sight.
void lint_file_alone(benchmark::State& state) {
  const Source* file = large_file(state.range(0));
  if (!file) return state.SkipWithError("too few files");
  const auto rules = *vlog_linter::select_rules({}, {}, vlog_linter::Sight::OneFile);
  for (auto _ : state) {
    const vlog_linter::ParsedSource source = vlog_linter::ParsedSource::parse(file->text);
    const vlog_semantic::Semantics model = vlog_semantic::analyze(source.tree);
    const vlog_linter::LintSettings settings{.path = &file->path};
    const vlog_linter::LintContext context(source.tokens, source.tree, source.lines, &model, source.diagnostics,
                                           settings);
    benchmark::DoNotOptimize(vlog_linter::lint_with(context, rules).violations.size());
  }
  label(state, *file);
}
BENCHMARK(lint_file_alone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What a flush does after the document is analysed: its set-up gathered afresh, and its rules run over it with the
// oracle of the project, with the census (second argument 1) or searching every file's words (0). The slot is
// emptied each time, as a new text comes with an empty one.
void lint_run_of_document(benchmark::State& state) {
  const Source* file = large_file(state.range(0));
  if (!file) return state.SkipWithError("too few files");
  Project& project = Project::shared();
  const Document document = Document::analysed(file->path, file->text, project.workspace.index());
  const std::optional<base::Path> spelling = lint::index_spelling(project.workspace, document);
  const lint::DocumentParts parts = lint::DocumentParts::of(document, spelling ? &*spelling : nullptr);
  std::size_t rules = 0;
  for (auto _ : state) {
    document.lint.clear();
    const lint::LintRun run = lint::LintRun::for_document(
        lint::Project::of(project.workspace, project.client, state.range(1) != 0 ? &project.census : nullptr), parts);
    rules = run.rules.size();
    benchmark::DoNotOptimize(lint::found(parts, document.lint, run)->size());
  }
  label(state, *file);
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(lint_run_of_document)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same, with the document's analysis from its text first.
void analyse_and_lint_document(benchmark::State& state) {
  const Source* file = large_file(state.range(0));
  if (!file) return state.SkipWithError("too few files");
  Project& project = Project::shared();
  for (auto _ : state) {
    const Document document = Document::analysed(file->path, file->text, project.workspace.index());
    const std::optional<base::Path> spelling = lint::index_spelling(project.workspace, document);
    const lint::DocumentParts parts = lint::DocumentParts::of(document, spelling ? &*spelling : nullptr);
    const lint::LintRun run =
        lint::LintRun::for_document(lint::Project::of(project.workspace, project.client, &project.census), parts);
    benchmark::DoNotOptimize(lint::found(parts, document.lint, run)->size());
  }
  label(state, *file);
}
BENCHMARK(analyse_and_lint_document)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What the census costs when it is taken afresh after the index changed, and when one file's edit is told to it.
void take_census(benchmark::State& state) {
  const Project& project = Project::shared();
  for (auto _ : state) benchmark::DoNotOptimize(tarvex_project::Census::of(project.workspace.index()));
}
BENCHMARK(take_census)->Unit(benchmark::kMillisecond);

void retally_census(benchmark::State& state) {
  Project& project = Project::shared();
  const Source* file = large_file(0);
  const std::vector<std::string> words[] = {
      vlog_semantic::workspace::analyzed_facts(file->path, file->text).facts.words,
      vlog_semantic::workspace::analyzed_facts(file->path, file->text + "\nwire fresh_word;\n").facts.words};
  std::size_t edits = 0;
  for (auto _ : state) {
    project.census.retally(words[edits % 2], words[(edits + 1) % 2]);
    ++edits;
  }
  if (edits % 2) project.census.retally(words[1], words[0]);
}
BENCHMARK(retally_census)->Unit(benchmark::kMicrosecond);

}  // namespace
