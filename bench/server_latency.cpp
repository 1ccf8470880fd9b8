#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "bench/bench.hpp"
#include "bench/memory.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server::server;
using Milliseconds = std::chrono::duration<double, std::milli>;

// How long the server waits after the last message before it analyses what was edited.
constexpr auto Quiet = std::chrono::milliseconds(150);

constexpr double MiB = 1 << 20;

// An editor's side of a server thread running on the whole project below the bench's directory.
class Editor {
 public:
  explicit Editor(const base::Path& storage) {
    auto [to_client, from_server] = Channel<Message>::make();
    auto [to_server, from_client] = Channel<Message>::make();
    from_server_.emplace(std::move(from_server));
    to_server_.emplace(std::move(to_server));
    Handover handover{.roots = {bench::root()}, .storage_path = storage};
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
    send(Response::success(asked.id, Json::array({{{"index", {{"scope", "workspace"}, {"maxFileSize", 0}}}}})));
  }

  ~Editor() {
    send(Request{RequestId{std::int64_t{1}}, "shutdown", nullptr});
    send(Notification{"exit", nullptr});
    to_server_.reset();
    thread_->join();
  }

  // Waits for the first message that `wanted` accepts, dropping the others.
  template <class Wanted>
  Message next(const Wanted& wanted) {
    while (true) {
      auto message = from_server_->recv_until(Clock::now() + std::chrono::milliseconds(5));
      if (message && wanted(*message)) return *std::move(message);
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

 private:
  std::optional<Receiver> from_server_;
  std::optional<Sender> to_server_;
  std::optional<base::os::Thread> thread_;
};

// The real server thread, fed as an editor feeds it: the memory it holds once the six designs are indexed (and the
// most it took while it indexed them), and for a one-character edit of the longest source, the latency from the
// edit's deadline (the server's quiet time after the edit) to the publication of that file's diagnostics.
void server_publication_after_the_deadline(benchmark::State& state) {
  const base::Path storage(fmt::format("/tmp/tarvex-bench-latency-{}", base::os::process_id()));
  std::filesystem::remove_all(storage.bytes());
  const bench::Source& source = bench::largest_source(5000);
  const std::string uri = tarvex_server::protocol::uri::path_to_uri(source.path)->text();
  const bench::HeldMemory held;
  double latency = 0, worst = 0, indexed = 0, scanning = 0;
  {
    Editor editor(storage);
    editor.next(Editor::ends_progress);
    indexed = held.bytes() / MiB;
    scanning = held.peak_bytes() / MiB;
    editor.send(
        Notification{"textDocument/didOpen",
                     Json{{"textDocument",
                           {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", source.text}}}}});
    editor.next([&](const Message& message) { return Editor::publishes(message, uri); });
    int version = 1;
    for (auto _ : state) {
      const Json start = {{"line", 0}, {"character", 0}};
      editor.send(Notification{
          "textDocument/didChange",
          Json{{"textDocument", {{"uri", uri}, {"version", ++version}}},
               {"contentChanges", Json::array({{{"range", {{"start", start}, {"end", start}}}, {"text", " "}}})}}});
      const Clock::time_point due = Clock::now() + Quiet;
      editor.next([&](const Message& message) { return Editor::publishes(message, uri); });
      const double took = Milliseconds(Clock::now() - due).count();
      latency += took;
      worst = std::max(worst, took);
    }
  }
  std::filesystem::remove_all(storage.bytes());
  state.counters["file_lines"] = static_cast<double>(std::ranges::count(source.text, '\n'));
  state.counters["latency_ms"] = latency / static_cast<double>(state.iterations());
  state.counters["latency_max_ms"] = worst;
  state.counters["indexed_mib"] = indexed;
  state.counters["scan_peak_mib"] = scanning;
}
BENCHMARK(server_publication_after_the_deadline)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
