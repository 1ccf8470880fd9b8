// What writing files so that they survive a power cut costs. A journaled write of 100 files (an agent's rename over
// five folders: its journal, the staged texts, the replacements) and the command line's replacement of one file it
// read, each against writing the same texts by a plain rename, measured side by side in the same run.
#include <filesystem>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_core/journal.hpp"
#include "tarvex_core/turn.hpp"

namespace {

namespace os = base::os;
using tarvex_core::journal::Write;

constexpr std::size_t Folders = 5;

// Some forty lines, as a module of a design has.
std::string module_text(std::size_t n, std::string_view name) {
  std::string text = fmt::format("module unit{} (\n  input logic clk,\n  output logic [7:0] q\n);\n", n);
  for (int line = 0; line < 36; ++line) text += fmt::format("  {} u{} (.clk(clk), .q(q));\n", name, line);
  return text + "endmodule\n";
}

struct Tree {
  base::Path root;
  std::vector<base::Path> files;
  std::vector<std::string> texts[2];  // what each file holds before and after a rename, by turns
};

Tree write_tree(std::string_view name, std::size_t count) {
  Tree tree{.root = base::Path(fmt::format("/tmp/tarvex-bench-{}-{}", name, os::process_id()))};
  std::filesystem::remove_all(tree.root.bytes());
  for (std::size_t n = 0; n < count; ++n) {
    const std::string folder = fmt::format("{}/f{}", tree.root.bytes(), n % Folders);
    std::filesystem::create_directories(folder);
    tree.files.emplace_back(fmt::format("{}/unit{:03}.sv", folder, n));
    tree.texts[0].push_back(module_text(n, "leaf"));
    tree.texts[1].push_back(module_text(n, "leaf2"));
    static_cast<void>(tarvex_core::write_atomic(tree.files.back(), tree.texts[0].back()));
  }
  return tree;
}

// The plain replacement of each file, in the same folders.
double plain_writes(const Tree& tree, int turn) {
  return bench::seconds_of([&] {
    for (std::size_t i = 0; i < tree.files.size(); ++i) {
      static_cast<void>(tarvex_core::write_atomic(tree.files[i], tree.texts[turn][i]));
    }
  });
}

void journaled_write_of_100_files(benchmark::State& state) {
  const Tree tree = write_tree("journal", 100);
  double journaled = 0, plain = 0;
  int turn = 0;
  for (auto _ : state) {
    journaled += bench::seconds_of([&] {
      // As the agent does: the lock of the journal's directory and of each directory written in.
      std::vector<base::Path> directories{tree.root};
      for (const base::Path& file : tree.files) directories.push_back(*file.parent());
      tarvex_core::Waits waits;
      const base::Result<tarvex_core::Turn> turn_taken = tarvex_core::take_writers_turn(directories, waits);
      if (!turn_taken) return state.SkipWithError(turn_taken.error().c_str());
      std::vector<Write> writes;
      for (std::size_t i = 0; i < tree.files.size(); ++i) {
        const std::string& before = tree.texts[turn][i];
        base::Result<os::Metadata> looked = tarvex_core::look_and_compare(tree.files[i], before);
        if (!looked) return state.SkipWithError(looked.error().c_str());
        writes.push_back(
            {.target = tree.files[i], .before = before, .after = tree.texts[1 - turn][i], .looked = *looked});
      }
      if (!tarvex_core::journal::write_all(turn_taken->of(tree.root), writes)) state.SkipWithError("the write failed");
    });
    turn = 1 - turn;
    plain += plain_writes(tree, turn);
  }
  state.counters["ms"] = journaled * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_renames"] = journaled / plain;
  std::filesystem::remove_all(tree.root.bytes());
}
BENCHMARK(journaled_write_of_100_files)->Iterations(10)->Unit(benchmark::kMillisecond);

// One replacement after another of a file that holds `before`, by `rewrite` and by a plain rename, by turns.
void one_file_against_plain(benchmark::State& state, std::string_view name,
                            base::Result<void> (*rewrite)(const base::Path&, std::string_view, std::string_view)) {
  const Tree tree = write_tree(name, 1);
  double rewritten = 0, plain = 0;
  int turn = 0;
  for (auto _ : state) {
    rewritten += bench::seconds_of([&] {
      if (!rewrite(tree.files[0], tree.texts[turn][0], tree.texts[1 - turn][0])) state.SkipWithError("no write");
    });
    turn = 1 - turn;
    plain += plain_writes(tree, turn);
  }
  state.counters["ms"] = rewritten * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_rename"] = rewritten / plain;
  std::filesystem::remove_all(tree.root.bytes());
}

base::Result<void> command_line_rewrite(const base::Path& file, std::string_view as_read, std::string_view bytes) {
  tarvex_core::Waits waits;
  TRY(tarvex_core::rewrite_atomic(file, as_read, bytes, waits));
  return {};
}

void command_line_replacement_of_one_file(benchmark::State& state) {
  one_file_against_plain(state, "rewrite", command_line_rewrite);
}
BENCHMARK(command_line_replacement_of_one_file)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same if it synced as a journaled write does: the staged text before the replacement, the directory after it.
base::Result<void> synced_rewrite(const base::Path& file, std::string_view as_read, std::string_view bytes) {
  const os::Metadata looked = TRY(tarvex_core::look_and_compare(file, as_read));
  tarvex_core::StagedWrite staged = TRY(tarvex_core::StagedWrite::stage(file, bytes));
  TRY(os::sync(staged.temporary()));
  staged.expect({.bytes = as_read, .looked = looked});
  TRY(staged.commit());
  return os::sync(*file.parent());
}

void synced_replacement_of_one_file(benchmark::State& state) {
  one_file_against_plain(state, "synced", synced_rewrite);
}
BENCHMARK(synced_replacement_of_one_file)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
