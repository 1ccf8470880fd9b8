// What the agent's `rename` costs against the work it cannot avoid: a package parameter spelled in 100 files of a
// 1,633-file project, renamed through the tool (the project brought up to date with the disk first, as every call
// does) and, side by side, by the library with every digest known, plus writing the files it changes.
#include <chrono>
#include <filesystem>
#include <map>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/edit.hpp"
#include "vlog_refactor/rename/rename.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace {

using vlog_refactor::scope::Source;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::WorkspaceIndex;

constexpr std::size_t ProjectFiles = 1633;
constexpr std::size_t Spellers = 100;

// A module of some forty lines, which spells the package parameter when `spells`.
std::string module_text(std::size_t n, bool spells) {
  const std::string width = spells ? "bench_pkg::BENCH_W" : "8";
  std::string text = fmt::format(
      "module unit{0} (\n  input  logic clk,\n  input  logic rst_n,\n  input  logic [{1}-1:0] d,\n"
      "  output logic [{1}-1:0] q\n);\n  logic [{1}-1:0] stage;\n  always_ff @(posedge clk or negedge rst_n) begin\n"
      "    if (!rst_n) begin\n      stage <= '0;\n      q <= '0;\n    end else begin\n      stage <= d ^ stage;\n"
      "      q <= stage;\n    end\n  end\n",
      n, width);
  for (int line = 0; line < 8; ++line) {
    text += fmt::format("  wire [{0}-1:0] w{1} = stage + {1};\n  // a comment of line {1}\n", width, line);
  }
  if (n > 0) text += fmt::format("  unit{} u_prev (.clk(clk), .rst_n(rst_n), .d(d), .q());\n", n - 1);
  return text + "endmodule\n";
}

struct Project {
  base::Path root;
  std::vector<Source> sources;  // in path order
  base::Path package;
  std::uint32_t offset = 0;  // of the parameter's name in the package
};

Project write_project() {
  Project made{.root = base::Path(fmt::format("/tmp/tarvex-bench-rename-{}", base::os::process_id()))};
  std::filesystem::remove_all(made.root.bytes());
  std::filesystem::create_directories(made.root.bytes());
  const std::string package = "package bench_pkg;\n  parameter int BENCH_W = 8;\nendpackage\n";
  made.package = base::Path(made.root.bytes() + "/bench_pkg.sv");
  made.offset = static_cast<std::uint32_t>(package.find("BENCH_W"));
  made.sources.push_back({made.package, package});
  for (std::size_t n = 0; n + 1 < ProjectFiles; ++n) {
    const base::Path path(fmt::format("{}/unit{:04}.sv", made.root.bytes(), n));
    made.sources.push_back({path, module_text(n, n % ((ProjectFiles - 1) / Spellers) == 0 && n / 16 < Spellers)});
  }
  std::ranges::sort(made.sources, {}, &Source::path);
  for (const Source& source : made.sources) static_cast<void>(tarvex_core::write_atomic(source.path, source.text));
  return made;
}

// The digests of the texts, held in an index as the servers hold them.
class Known final : public vlog_refactor::scope::KnownFacts {
 public:
  explicit Known(std::span<const Source> sources) : sources_(sources) {
    std::vector<FileFacts> digests;
    for (const Source& source : sources)
      digests.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
    index_ = WorkspaceIndex(std::move(digests));
  }
  std::optional<FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    if (!indexed_from(path, text)) return std::nullopt;
    return *index_.facts_for(path);
  }
  const WorkspaceIndex* held_index() override { return &index_; }
  bool indexed_from(const base::Path& path, std::string_view text) override {
    const auto found = std::ranges::lower_bound(sources_, path, {}, &Source::path);
    return found != sources_.end() && found->path == path && found->text == text;
  }

 private:
  std::span<const Source> sources_;
  WorkspaceIndex index_;
};

void mcp_rename_against_library(benchmark::State& state) {
  const Project made = write_project();
  std::string log;
  tarvex_mcp::project::Project project = tarvex_mcp::project::Project::load({.roots = {made.root}}, log);
  Known known(made.sources);
  const base::Path scratch(made.root.bytes() + "-written");
  std::filesystem::create_directories(scratch.bytes());

  double tool = 0, library = 0;
  std::size_t written = 0;
  bool renamed = false;  // the project on disk spells the new name
  for (auto _ : state) {
    library += bench::seconds_of([&] {
      vlog_refactor::trace::RenameTrace trace;
      auto edit =
          vlog_refactor::rename::renaming(made.sources, made.package, made.offset, "BENCH_WIDTH", &known, trace);
      if (!edit) return state.SkipWithError(edit.error().c_str());
      written = edit->edits.size();
      for (const vlog_refactor::FileEdits& file : edit->edits) {
        const auto source = std::ranges::lower_bound(made.sources, file.path, {}, &Source::path);
        const base::Path target(scratch.bytes() + "/" + std::string(file.path.file_name().value_or("x")));
        static_cast<void>(tarvex_core::write_atomic(target, vlog_refactor::apply(source->text, file.edits)));
      }
    });
    const json::Json arguments{{"name", renamed ? "BENCH_WIDTH" : "BENCH_W"},
                               {"new_name", renamed ? "BENCH_W" : "BENCH_WIDTH"}};
    tool += bench::seconds_of([&] {
      project.refresh(true);
      const auto answer = tarvex_mcp::tools::edit::rename(project, arguments);
      if (answer.error || !answer.text.starts_with("renamed")) state.SkipWithError(answer.text.c_str());
    });
    renamed = !renamed;
  }
  state.counters["x_library_and_writes"] = tool / library;
  state.counters["files_written"] = static_cast<double>(written);
  state.counters["tool_ms"] = tool * 1e3 / static_cast<double>(state.iterations());
  state.counters["library_ms"] = library * 1e3 / static_cast<double>(state.iterations());
  std::filesystem::remove_all(made.root.bytes());
  std::filesystem::remove_all(scratch.bytes());
}
BENCHMARK(mcp_rename_against_library)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
