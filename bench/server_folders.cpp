// An open and a save beside a tree of empty folders (a simulator's output that nobody told the server to ignore):
// 20 sources, alone and beside 100,000 empty folders, for an editor that sends file events and one that sends none.
// Each round opens, saves and closes a source in both projects, so the ratio of the crowded project's latency to the
// bare one's is measured under the same load; it is near 1 when no folder stands between a message and its answer.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "bench/bench.hpp"
#include "bench/editor.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server::server;
using Milliseconds = std::chrono::duration<double, std::milli>;
namespace fs = std::filesystem;

constexpr int Sources = 20;
constexpr int Runs = 100;  // 100 runs of 1,000 folders each
constexpr int FoldersPerRun = 1000;
// Longer than the server waits after the last message of a run before it publishes what the run owes.
constexpr auto Quiet = std::chrono::milliseconds(200);

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string source_text(int i, std::string_view saved = {}) {
  const std::string inner = i + 1 < Sources ? fmt::format("  m{} u_m ();\n", i + 1) : "";
  return fmt::format("module m{};\n{}{}endmodule\n", i, inner, saved);
}

// The 20 sources, each instantiating the next, and with `crowded` the empty folders beside them.
void make_project(const fs::path& root, bool crowded) {
  for (int i = 0; i < Sources; ++i) write(root / "rtl" / fmt::format("m{}.sv", i), source_text(i));
  if (crowded) {
    for (int run = 0; run < Runs; ++run) {
      for (int folder = 0; folder < FoldersPerRun; ++folder) {
        fs::create_directories(root / "sim" / fmt::format("run{}", run) / fmt::format("f{}", folder));
      }
    }
  }
  // Made an hour ago, as a tree left by an earlier run is: a folder changed just before a look is listed again at
  // each look, which a tree just made would have the server do for every folder at first.
  const auto made = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) fs::last_write_time(entry.path(), made);
  }
  fs::last_write_time(root, made);
}

// An editor on one project, which opens and saves each source once, in turn.
struct Session {
  fs::path root;
  bench::Editor editor;
  int opened = 0;

  Session(const fs::path& root, bool file_events)
      : root(root), editor(handover(root, file_events), {.persist = false}) {
    editor.next(bench::Editor::ends_progress);
  }

  static Handover handover(const fs::path& root, bool file_events) {
    Handover made{.roots = {base::Path(root.string())}, .storage_path = base::Path((root / "storage").string())};
    made.flags.watch_registration = file_events;
    return made;
  }

  std::string uri_of(int i) const {
    const fs::path path = root / "rtl" / fmt::format("m{}.sv", i);
    return tarvex_server::protocol::uri::path_to_uri(base::Path(path.string()))->text();
  }

  // The time from the message to the publication of the diagnostics of the document it names.
  double answered_after(const std::string& uri, Message message) {
    const Clock::time_point sent = Clock::now();
    editor.send(std::move(message));
    editor.next([&](const Message& got) { return bench::Editor::publishes(got, uri); });
    return Milliseconds(Clock::now() - sent).count();
  }

  // Opens the next source, which no document holds yet.
  double open() {
    const int i = opened++ % Sources;
    return answered_after(
        uri_of(i),
        Notification{
            "textDocument/didOpen",
            Json{{"textDocument",
                  {{"uri", uri_of(i)}, {"languageId", "systemverilog"}, {"version", 1}, {"text", source_text(i)}}}}});
  }

  // Saves the source opened last with a text of its own, which is published again.
  double save() {
    const int i = (opened - 1) % Sources;
    return answered_after(uri_of(i),
                          Notification{"textDocument/didSave", Json{{"textDocument", {{"uri", uri_of(i)}}},
                                                                    {"text", source_text(i, "  // saved\n")}}});
  }
};

void server_open_and_save_beside_empty_folders(benchmark::State& state) {
  const bool file_events = state.range(0) != 0;
  const fs::path root(fmt::format("/tmp/tarvex-bench-folders-{}", base::os::process_id()));
  fs::remove_all(root);
  make_project(root / "bare", false);
  make_project(root / "crowded", true);
  double open_bare = 0, open_crowded = 0, save_bare = 0, save_crowded = 0;
  {
    Session bare(root / "bare", file_events);
    Session crowded(root / "crowded", file_events);
    for (auto _ : state) {
      open_bare += bare.open();
      open_crowded += crowded.open();
      save_bare += bare.save();
      save_crowded += crowded.save();
      // The editor is quiet for a while, so that the next open begins a run of document messages of its own rather
      // than waiting for the end of this one.
      std::this_thread::sleep_for(Quiet);
    }
  }
  fs::remove_all(root);
  const auto rounds = static_cast<double>(state.iterations());
  state.counters["open_bare_ms"] = open_bare / rounds;
  state.counters["open_crowded_ms"] = open_crowded / rounds;
  state.counters["open_ratio"] = open_crowded / open_bare;
  state.counters["save_bare_ms"] = save_bare / rounds;
  state.counters["save_crowded_ms"] = save_crowded / rounds;
  state.counters["save_ratio"] = save_crowded / save_bare;
}
BENCHMARK(server_open_and_save_beside_empty_folders)
    ->ArgName("file_events")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Sources)
    ->Unit(benchmark::kMillisecond);

}  // namespace
