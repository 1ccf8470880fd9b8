// What a rename costs against what it must at least do: renaming the package parameter that most files of the
// project spell, with the digests of every file known beforehand (as the servers hold them) and without them; and
// how its cost grows when the project gains files that do not spell the name.
#include "vlog_refactor/rename/rename.hpp"

#include <chrono>
#include <map>
#include <set>

#include "bench/bench.hpp"
#include "vlog_refactor/rename/words.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace {

using vlog_refactor::scope::Source;
using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::FileFacts;

struct Case {
  std::vector<Source> sources;
  std::vector<FileFacts> digests;  // of the sources, in their order
  base::Path path;                 // of the package
  std::uint32_t offset = 0;        // of the parameter's name
  std::string name;
};

// As the servers hold them: the digests in an index of their own, which a scope over the same files reads in place.
class Known final : public vlog_refactor::scope::KnownFacts {
 public:
  explicit Known(const Case& c) : case_(c), index_(c.digests) {
    for (std::size_t i = 0; i < c.sources.size(); ++i) by_path_.emplace(c.sources[i].path, i);
  }
  std::optional<FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    if (!indexed_from(path, text)) return std::nullopt;
    return case_.digests[by_path_.at(path)];
  }
  const vlog_semantic::workspace::WorkspaceIndex* held_index() override { return &index_; }
  bool indexed_from(const base::Path& path, std::string_view text) override {
    const auto found = by_path_.find(path);
    return found != by_path_.end() && case_.sources[found->second].text == text;
  }

 private:
  const Case& case_;
  vlog_semantic::workspace::WorkspaceIndex index_;
  std::map<base::Path, std::size_t> by_path_;
};

// The package parameter that the most files refer to, as the index resolves their references: the rename that
// touches the most files of the project, whatever other declarations share its name.
std::optional<Case> package_parameter(std::size_t copies) {
  Case c;
  for (const bench::Source& source : bench::sources()) c.sources.push_back({source.path, source.text});
  for (const Source& source : c.sources) {
    c.digests.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
  }
  const vlog_semantic::workspace::WorkspaceIndex index(c.digests);
  std::size_t best = 0;
  for (const auto& [name, def] : index.units_of(SymbolKind::Package)) {
    for (const auto& [member, defs] : index.members_of(name)) {
      for (const auto& param : defs) {
        if (param.kind != SymbolKind::Param) continue;
        std::set<vlog_semantic::workspace::FileId> users;
        for (const auto& site : index.references_to(param)) users.insert(site.file);
        if (users.size() <= best) continue;
        const base::Path* path = index.path_of(param.file);
        if (!path) continue;
        best = users.size();
        c.path = *path;
        c.offset = param.name_range.start;
        c.name = member;
      }
    }
  }
  if (best == 0) return std::nullopt;
  // Files that do not spell the name, again under other paths: untouched by the rename, but part of its project.
  const std::size_t original = c.sources.size();
  for (std::size_t copy = 1; copy < copies; ++copy) {
    for (std::size_t f = 0; f < original; ++f) {
      if (vlog_refactor::rename::contains_word(c.sources[f].text, c.name)) continue;
      const base::Path path("copy" + std::to_string(copy) + "/" + c.sources[f].path.bytes());
      c.sources.push_back({path, c.sources[f].text});
      FileFacts digest = c.digests[f];
      digest.path = path;
      c.digests.push_back(std::move(digest));
    }
  }
  return c;
}

vlog_refactor::trace::RenameTrace rename_once(const Case& c, vlog_refactor::scope::KnownFacts* known) {
  vlog_refactor::trace::RenameTrace trace;
  const auto result = vlog_refactor::rename::renaming(c.sources, c.path, c.offset, "tvx_renamed", known, trace);
  benchmark::DoNotOptimize(result);
  return trace;
}

// Where the time of the last rename went, in milliseconds.
void report_stages(benchmark::State& state, const vlog_refactor::trace::RenameTrace& trace) {
  state.counters["index_ms"] = trace.index.ms;
  state.counters["edits_ms"] = trace.edits.ms;
  state.counters["verify_ms"] = trace.verify.ms;
  state.counters["warnings_ms"] = trace.warnings.ms;
  const auto& index = trace.index_group;
  state.counters["index_kept_ms"] = index.lead.ms + index.kept.ms;
  state.counters["index_other_ms"] = index.other.ms + index.reused.ms;
  state.counters["index_merge_ms"] = index.merge.ms;
  const auto& verify = trace.verify_group;
  state.counters["verify_tokens_ms"] = verify.tokens.ms;
  state.counters["verify_before_ms"] = verify.before.ms;
  state.counters["verify_rebuild_ms"] = verify.rebuild.ms;
  state.counters["verify_after_ms"] = verify.after.ms;
  state.counters["verify_checks_ms"] = verify.checks.ms;
  state.counters["watched"] = static_cast<double>(verify.watched);
  state.counters["edited"] = static_cast<double>(trace.edited);
}

// With every digest known: against parsing and analysing the files that spell the name.
void rename_package_parameter_known(benchmark::State& state) {
  const auto c = package_parameter(1);
  if (!c) return state.SkipWithError("no package parameter in the project");
  Known known(*c);
  double rename = 0, floor = 0;
  vlog_refactor::trace::RenameTrace trace;
  for (auto _ : state) {
    rename += bench::seconds_of([&] { trace = rename_once(*c, &known); });
    floor += bench::seconds_of([&] {
      for (const Source& source : c->sources) {
        if (source.text.contains(c->name)) {
          benchmark::DoNotOptimize(vlog_semantic::workspace::analyzed_facts(source.path, source.text));
        }
      }
    });
  }
  state.counters["x_analysing_spellers"] = rename / floor;
  state.SetLabel(c->name);
  report_stages(state, trace);
}
BENCHMARK(rename_package_parameter_known)->Unit(benchmark::kMillisecond);

// Without digests: against building the whole index from nothing.
void rename_package_parameter_unknown(benchmark::State& state) {
  const auto c = package_parameter(1);
  if (!c) return state.SkipWithError("no package parameter in the project");
  double rename = 0, floor = 0;
  vlog_refactor::trace::RenameTrace trace;
  for (auto _ : state) {
    rename += bench::seconds_of([&] { trace = rename_once(*c, nullptr); });
    floor += bench::seconds_of([&] {
      std::vector<FileFacts> digests;
      for (const Source& source : c->sources) {
        digests.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
      }
      benchmark::DoNotOptimize(vlog_semantic::workspace::WorkspaceIndex(std::move(digests)));
    });
  }
  state.counters["x_whole_index"] = rename / floor;
  report_stages(state, trace);
}
BENCHMARK(rename_package_parameter_unknown)->Unit(benchmark::kMillisecond);

// The same rename in a project with 1, 2, 4 and 8 times the files that do not spell the name.
void rename_with_untouched_files(benchmark::State& state) {
  const auto c = package_parameter(static_cast<std::size_t>(state.range(0)));
  if (!c) return state.SkipWithError("no package parameter in the project");
  Known known(*c);
  vlog_refactor::trace::RenameTrace trace;
  for (auto _ : state) trace = rename_once(*c, &known);
  state.counters["files"] = static_cast<double>(c->sources.size());
  report_stages(state, trace);
}
BENCHMARK(rename_with_untouched_files)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
