// An editor's side of a language server thread that a benchmark runs in-process: it answers the server's first
// configuration request, waits for the messages it wants and says goodbye as an editor does.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "base/os/thread.hpp"
#include "tarvex_server/protocol/message.hpp"
#include "tarvex_server/server/thread.hpp"

namespace bench {

class Editor {
 public:
  struct Options {
    bool persist = true;         // whether the server keeps its index cache
    bool write_answers = false;  // write every message taken as the server's writer would, to count that cost
  };

  Editor(tarvex_server::server::Handover handover, Options options) : options_(options) {
    using namespace tarvex_server::server;
    auto [to_client, from_server] = Channel<Message>::make();
    auto [to_server, from_client] = Channel<Message>::make();
    from_server_.emplace(std::move(from_server));
    to_server_.emplace(std::move(to_server));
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
    Json index{{"scope", "workspace"}, {"maxFileSize", 0}};
    if (!options_.persist) index["persist"] = false;
    send(Response::success(asked.id, Json::array({{{"index", std::move(index)}}})));
  }

  ~Editor() {
    using namespace tarvex_server::server;
    send(Request{RequestId{std::int64_t{1}}, "shutdown", nullptr});
    send(Notification{"exit", nullptr});
    to_server_.reset();
    thread_->join();
  }

  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Waits for the first message that `wanted` accepts, dropping the others.
  template <class Wanted>
  tarvex_server::server::Message next(const Wanted& wanted) {
    using namespace tarvex_server::server;
    while (true) {
      auto message = from_server_->recv_until(Clock::now() + std::chrono::milliseconds(5));
      if (message && wanted(*message)) {
        if (options_.write_answers) benchmark::DoNotOptimize(tarvex_server::protocol::message_text(*message).pieces());
        return *std::move(message);
      }
      if (!message && message.error() == tarvex_server::protocol::RecvTimeoutError::Closed) std::abort();
    }
  }

  void send(tarvex_server::server::Message message) { (void)to_server_->send(std::move(message)); }

  static bool ends_progress(const tarvex_server::server::Message& message) {
    const auto* notification = std::get_if<tarvex_server::server::Notification>(&message);
    return notification && notification->method == "$/progress" &&
           tarvex_server::protocol::readable(notification->params)["value"]["kind"] == "end";
  }

  static bool publishes(const tarvex_server::server::Message& message, const std::string& uri) {
    const auto* notification = std::get_if<tarvex_server::server::Notification>(&message);
    return notification && notification->method == "textDocument/publishDiagnostics" &&
           notification->params["uri"] == uri;
  }

  static bool answers(const tarvex_server::server::Message& message, std::int64_t id) {
    const auto* response = std::get_if<tarvex_server::server::Response>(&message);
    return response && response->id == tarvex_server::server::RequestId{id};
  }

 private:
  Options options_;
  std::optional<tarvex_server::server::Receiver> from_server_;
  std::optional<tarvex_server::server::Sender> to_server_;
  std::optional<base::os::Thread> thread_;
};

}  // namespace bench
