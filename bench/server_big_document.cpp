// One big document in the language server: a module of 100,000 and of 200,000 one-line net declarations, once
// clean and once with a finding on every line (a trailing blank). For each, the outline, the first diagnostics
// after the open and the diagnostics after an edit, each as a ratio to `tarvex check` of the same file, and each
// at twice the lines as a ratio to the same answer at the smaller size, so that a cost worse than linear shows.
// The server runs on its own thread as an editor feeds it; every answer is written out as the wire carries it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "bench/bench.hpp"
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

// An editor's side of a server thread whose workspace is one folder.
class Editor {
 public:
  explicit Editor(const base::Path& folder) {
    auto [to_client, from_server] = Channel<Message>::make();
    auto [to_server, from_client] = Channel<Message>::make();
    from_server_.emplace(std::move(from_server));
    to_server_.emplace(std::move(to_server));
    Handover handover{.roots = {folder}};
    handover.flags.configuration = true;
    handover.flags.work_done_progress = true;
    Connection connection{std::move(to_client), std::move(from_client)};
    thread_.emplace(*base::os::Thread::start("bench-server", base::os::LargeStackSize,
                                             [connection = std::move(connection), handover]() mutable {
                                               (void)serve_connection(std::move(connection), std::move(handover));
                                             }));
    const Request asked = std::get<Request>(next([](const Message& message) {
      const auto* request = std::get_if<Request>(&message);
      return request && request->method == "workspace/configuration";
    }));
    send(Response::success(
        asked.id, Json::array({{{"index", {{"scope", "workspace"}, {"maxFileSize", 0}, {"persist", false}}}}})));
  }

  ~Editor() {
    send(Request{RequestId{std::int64_t{1}}, "shutdown", nullptr});
    send(Notification{"exit", nullptr});
    to_server_.reset();
    thread_->join();
  }

  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Waits for the first message that `wanted` accepts, dropping the others; the one taken is written out as the
  // server's writer writes it.
  template <class Wanted>
  Message next(const Wanted& wanted) {
    while (true) {
      auto message = from_server_->recv_until(Clock::now() + std::chrono::milliseconds(5));
      if (message && wanted(*message)) {
        benchmark::DoNotOptimize(tarvex_server::protocol::write_message(*message));
        return *std::move(message);
      }
      if (!message && message.error() == tarvex_server::protocol::RecvTimeoutError::Closed) std::abort();
    }
  }

  void send(Message message) { (void)to_server_->send(std::move(message)); }

  static bool ends_progress(const Message& message) {
    const auto* notification = std::get_if<Notification>(&message);
    return notification && notification->method == "$/progress" && notification->params["value"]["kind"] == "end";
  }

  static bool publishes(const Message& message, const std::string& uri) {
    const auto* notification = std::get_if<Notification>(&message);
    return notification && notification->method == "textDocument/publishDiagnostics" &&
           notification->params["uri"] == uri;
  }

  static bool answers(const Message& message, std::int64_t id) {
    const auto* response = std::get_if<Response>(&message);
    return response && response->id == RequestId{id};
  }

 private:
  std::optional<Receiver> from_server_;
  std::optional<Sender> to_server_;
  std::optional<base::os::Thread> thread_;
};

struct Costs {
  double check = 0, first = 0, outline = 0, edit = 0;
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
    Editor editor(base::Path(folder.string()));
    editor.next(Editor::ends_progress);
    costs.first = bench::seconds_of([&] {
      editor.send(Notification{
          "textDocument/didOpen",
          Json{{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}}});
      editor.next([&](const Message& message) { return Editor::publishes(message, uri); });
    });
    costs.open_mib = held.peak_bytes() / MiB;
    held.restart_peak();
    costs.outline = bench::seconds_of([&] {
      editor.send(
          Request{RequestId{std::int64_t{7}}, "textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}}});
      editor.next([](const Message& message) { return Editor::answers(message, 7); });
    });
    costs.outline_mib = held.peak_bytes() / MiB;
    held.restart_peak();
    const Json start = {{"line", lines / 2}, {"character", 0}};
    editor.send(Notification{
        "textDocument/didChange",
        Json{{"textDocument", {{"uri", uri}, {"version", 2}}},
             {"contentChanges", Json::array({{{"range", {{"start", start}, {"end", start}}}, {"text", " "}}})}}});
    const Clock::time_point due = Clock::now() + Quiet;
    editor.next([&](const Message& message) { return Editor::publishes(message, uri); });
    costs.edit = std::chrono::duration<double>(Clock::now() - due).count();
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
  }
  const Costs& small = sizes[100'000];
  const Costs& large = sizes[200'000];
  state.counters["twice_outline"] = large.outline / small.outline;
  state.counters["twice_first"] = large.first / small.first;
  state.counters["twice_edit"] = large.edit / small.edit;
}
BENCHMARK(server_big_document)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
