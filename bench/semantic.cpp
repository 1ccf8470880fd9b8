#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "bench/bench.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace {

using bench::Source;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::WorkspaceIndex;

FileFacts digest(const base::Path& path, std::string_view text) {
  return vlog_semantic::workspace::analyzed_facts(path, text).facts;
}

std::vector<FileFacts> all_digests() {
  std::vector<FileFacts> records;
  for (const Source& source : bench::sources()) records.push_back(digest(source.path, source.text));
  return records;
}

// What a project costs from nothing: every file lexed, parsed, analysed and digested, and the index built.
void parse_analyse_and_index(benchmark::State& state) {
  std::vector<std::string_view> texts;
  for (const Source& source : bench::sources()) texts.push_back(source.text);
  bench::measure(state, texts, [] { benchmark::DoNotOptimize(WorkspaceIndex(all_digests())); });
}
BENCHMARK(parse_analyse_and_index);

void build_index_from_digests(benchmark::State& state) {
  const std::vector<FileFacts> records = all_digests();
  for (auto _ : state) benchmark::DoNotOptimize(WorkspaceIndex(records));
}
BENCHMARK(build_index_from_digests);

// An ordinary file: of the median size among those that declare a unit.
const Source* ordinary_file(const std::vector<FileFacts>& records) {
  std::vector<const Source*> files;
  for (std::size_t at = 0; at < records.size(); ++at) {
    if (!records[at].units.empty()) files.push_back(&bench::sources()[at]);
  }
  if (files.empty()) return nullptr;
  std::ranges::sort(files, {}, [](const Source* source) { return source->text.size(); });
  return files[files.size() / 2];
}

// An edit of one file, which moves all that it declares, against the index of the whole project. The digests are
// made beforehand, as the language server has them when it replaces one.
void replace_one_file(benchmark::State& state) {
  std::vector<FileFacts> records = all_digests();
  const Source* file = ordinary_file(records);
  if (!file) return state.SkipWithError("no file declares a unit");
  const FileFacts versions[] = {digest(file->path, file->text), digest(file->path, "\n" + file->text)};
  WorkspaceIndex index(records);
  std::size_t edits = 0;
  for (auto _ : state) index.update_facts(versions[++edits % 2]);
  state.SetLabel(fmt::format("{}, {} bytes", file->path.bytes(), file->text.size()));
}
BENCHMARK(replace_one_file);

// One module of many instances, as netlists have them, from text to index.
std::string netlist(std::int64_t instances) {
  std::string text = "module top(input logic [7:0] a, output logic [7:0] y);\n";
  for (std::int64_t at = 0; at < instances; ++at) {
    text += fmt::format("  cell u{0} (.a(a[{1}]), .b(n{0}), .y(y[{1}]));\n", at, at % 8);
  }
  return text + "endmodule\n";
}

void netlist_of_instances(benchmark::State& state) {
  const std::string text = netlist(state.range(0));
  const std::string_view texts[] = {text};
  bench::measure(state, texts, [&] {
    std::vector<FileFacts> records;
    records.push_back(digest("netlist.v", text));
    benchmark::DoNotOptimize(WorkspaceIndex(std::move(records)));
  });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(netlist_of_instances)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Complexity(benchmark::oN);

}  // namespace
namespace {

// A scan publishes what it has indexed so far, 512 files at a time, first the folder of an open file from the middle
// of the project and then the rest in path order: the batches together against building the index once.
void absorb_a_scans_publications(benchmark::State& state) {
  std::vector<FileFacts> records = all_digests();
  std::ranges::sort(records, {}, &FileFacts::path);
  const std::optional<base::Path> folder = records[records.size() / 2].path.parent();
  std::ranges::stable_partition(records, [&](const FileFacts& facts) { return facts.path.starts_with(*folder); });
  double batches = 0, once = 0;
  for (auto _ : state) {
    std::vector<std::vector<FileFacts>> published;
    for (std::size_t at = 0; at < records.size(); at += 512) {
      published.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(at),
                             records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), at + 512)));
    }
    std::vector<FileFacts> all = records;
    batches += bench::seconds_of([&] {
      WorkspaceIndex index;
      for (std::vector<FileFacts>& batch : published) index.absorb(std::move(batch));
      benchmark::DoNotOptimize(index);
    });
    once += bench::seconds_of([&] { benchmark::DoNotOptimize(WorkspaceIndex(std::move(all))); });
  }
  state.counters["publications"] = static_cast<double>((records.size() + 511) / 512);
  state.counters["x_one_build"] = batches / once;
}
BENCHMARK(absorb_a_scans_publications)->Iterations(4);

}  // namespace
