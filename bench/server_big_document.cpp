// One big document in the language server: a module of 100,000 and of 200,000 one-line net declarations, once
// clean and once with a finding on every line (a trailing blank). For each, the outline, the first diagnostics
// after the open and the diagnostics after an edit, each as a ratio to `tarvex check` of the same file, and each
// at twice the lines as a ratio to the same answer at the smaller size, so that a cost worse than linear shows.
// The server runs on its own thread as an editor feeds it; every answer is written out as the wire carries it.
// The page faults of each answer are counted too: fresh memory, faulted in and zeroed by the system, was the part
// of an answer's time that grew fastest with the document.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/core.h>
#include <sys/resource.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "bench/bench.hpp"
#include "bench/editor.hpp"
#include "bench/memory.hpp"
#include "bench/program_run.hpp"
#include "json/json.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server::server;
namespace fs = std::filesystem;

// How long the server waits after the last message before it analyses what was edited.
constexpr auto Quiet = std::chrono::milliseconds(150);

constexpr double MiB = 1 << 20;

std::string big_module(std::int64_t lines, bool findings) {
  std::string text = "module big;\n";
  text.reserve(static_cast<std::size_t>(lines) * 24);
  for (std::int64_t line = 0; line < lines; ++line)
    fmt::format_to(std::back_inserter(text), "  wire w{};{}\n", line, findings ? " " : "");
  text += "endmodule\n";
  return text;
}

// The minor page faults of the whole process so far; the editor's side takes few while it waits.
double page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

struct Costs {
  double check = 0, first = 0, outline = 0, edit = 0;
  double first_faults = 0, outline_faults = 0, edit_faults = 0;
  // The most held while the file was scanned and opened, while its outline was answered, and after the edit.
  double open_mib = 0, outline_mib = 0, edit_mib = 0;
};

// The server's seconds for the three answers over one file, and the program's CPU seconds to check it.
Costs costs_of(std::int64_t lines, bool findings) {
  const fs::path folder =
      fs::temp_directory_path() / fmt::format("tarvex-bench-big-{}-{}", base::os::process_id(), lines);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "big.sv";
  const std::string text = big_module(lines, findings);
  std::ofstream(file, std::ios::binary) << text;
  const std::string uri = tarvex_server::protocol::uri::path_to_uri(base::Path(file.string()))->text();

  Costs costs;
  const std::optional<bench::ProgramRun> checked =
      bench::run_program("tarvex", {"check", "--threads", "1", "--no-cache", file.string()});
  if (checked) costs.check = checked->user_seconds + checked->system_seconds;
  {
    bench::HeldMemory held;
    bench::Editor editor({.roots = {base::Path(folder.string())}}, {.persist = false, .write_answers = true});
    editor.next(bench::Editor::ends_progress);
    double faults = page_faults();
    costs.first = bench::seconds_of([&] {
      editor.send(Notification{
          "textDocument/didOpen",
          Json{{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}}});
      editor.next([&](const Message& message) { return bench::Editor::publishes(message, uri); });
    });
    costs.first_faults = page_faults() - faults;
    costs.open_mib = held.peak_bytes() / MiB;
    held.restart_peak();
    faults = page_faults();
    costs.outline = bench::seconds_of([&] {
      editor.send(
          Request{RequestId{std::int64_t{7}}, "textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}}});
      editor.next([](const Message& message) { return bench::Editor::answers(message, 7); });
    });
    costs.outline_faults = page_faults() - faults;
    costs.outline_mib = held.peak_bytes() / MiB;
    held.restart_peak();
    faults = page_faults();
    const Json start = {{"line", lines / 2}, {"character", 0}};
    editor.send(Notification{
        "textDocument/didChange",
        Json{{"textDocument", {{"uri", uri}, {"version", 2}}},
             {"contentChanges", Json::array({{{"range", {{"start", start}, {"end", start}}}, {"text", " "}}})}}});
    const Clock::time_point due = Clock::now() + Quiet;
    editor.next([&](const Message& message) { return bench::Editor::publishes(message, uri); });
    costs.edit = std::chrono::duration<double>(Clock::now() - due).count();
    costs.edit_faults = page_faults() - faults;
    costs.edit_mib = held.peak_bytes() / MiB;
  }
  fs::remove_all(folder);
  return costs;
}

// Arguments: with a finding on every line (1) or not (0).
void server_big_document(benchmark::State& state) {
  const bool findings = state.range(0) != 0;
  std::map<std::int64_t, Costs> sizes;
  for (auto _ : state) {
    for (const std::int64_t lines : {100'000, 200'000}) sizes[lines] = costs_of(lines, findings);
  }
  for (const auto& [lines, costs] : sizes) {
    if (costs.check <= 0) return state.SkipWithError("the program did not run on the file");
    const std::string at = fmt::format("{}k_", lines / 1000);
    state.counters[at + "check_ms"] = costs.check * 1e3;
    state.counters[at + "outline_x_check"] = costs.outline / costs.check;
    state.counters[at + "first_x_check"] = costs.first / costs.check;
    state.counters[at + "edit_x_check"] = costs.edit / costs.check;
    state.counters[at + "open_mib"] = costs.open_mib;
    state.counters[at + "outline_mib"] = costs.outline_mib;
    state.counters[at + "edit_mib"] = costs.edit_mib;
    state.counters[at + "first_kfaults"] = costs.first_faults / 1e3;
    state.counters[at + "outline_kfaults"] = costs.outline_faults / 1e3;
    state.counters[at + "edit_kfaults"] = costs.edit_faults / 1e3;
  }
  const Costs& small = sizes[100'000];
  const Costs& large = sizes[200'000];
  state.counters["twice_outline"] = large.outline / small.outline;
  state.counters["twice_first"] = large.first / small.first;
  state.counters["twice_edit"] = large.edit / small.edit;
}
BENCHMARK(server_big_document)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
