// Where everything the server sends the editor goes besides an answer: notifications, log lines, messages shown to
// the user, progress and its own requests, which it numbers, keeping those whose answers the server acts on. A handler
// is given the sink, not the server, so what it may say is all it can do with the connection. A closed connection
// drops what is sent silently.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/server/message.hpp"

namespace tarvex_server::server {

using Progress =
    std::variant<protocol::WorkDoneProgressBegin, protocol::WorkDoneProgressReport, protocol::WorkDoneProgressEnd>;

// A request of the server whose answer it acts on.
struct PendingConfiguration {
  Clock::time_point sent;
};
struct PendingApplyEdit {
  std::string label;
};
using Pending = std::variant<PendingConfiguration, PendingApplyEdit>;

class Sink {
 public:
  explicit Sink(Sender to_client) : to_client_(std::move(to_client)) {}

  // Whether the writer took the message.
  bool send(Message message);
  // Sends a request of the server under the next of its ids, "tarvex-" and the count; the id, which the editor's
  // answer names. One whose answer the server acts on is kept in `pending` under that id.
  std::string request(std::string_view method, Json params = Json());
  std::string request(std::string_view method, Json params, Pending awaited);
  void notify(std::string_view method, Json params);
  void log(int type, std::string message);
  void show(int type, std::string message);
  // A line of the log under `--verbose`: "timing: " and the line.
  void timing(const std::string& line);
  // Sent as its params' text (`encode_written`): the editor reads the same message, a reader of the value sent
  // reads it through `protocol::readable`. A report's message is borrowed only until this returns.
  void progress(const std::string& token, Progress value);
  // Each problem of a refactoring's scope in the log, and the first shown, with how many more the log holds.
  void report_scope(const std::vector<std::string>& problems);

  // The requests of the server whose answers it waits for, keyed by the `id_key` of the id sent.
  std::map<std::string, Pending, std::less<>> pending;
  std::uint32_t request_counter = 0;  // the count in the next request's id

 private:
  Sender to_client_;
};

// Answers a message that breaks the protocol's rules with its error; one meant as a notification, which nothing
// answers, is logged instead. False when the writer is gone.
bool reject(Sink& sink, const Rejected& rejected);

}  // namespace tarvex_server::server
