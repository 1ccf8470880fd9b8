// Where everything the server sends the editor goes besides an answer: notifications, log lines, messages shown to
// the user, progress and its own requests. A handler is given the sink, not the server, so what it may say is all it
// can do with the connection. A closed connection drops what is sent silently.
#pragma once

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

class Sink {
 public:
  explicit Sink(Sender to_client) : to_client_(std::move(to_client)) {}

  // Whether the writer took the message.
  bool send(Message message);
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

 private:
  Sender to_client_;
};

// Answers a message that breaks the protocol's rules with its error; one meant as a notification, which nothing
// answers, is logged instead. False when the writer is gone.
bool reject(Sink& sink, const Rejected& rejected);

}  // namespace tarvex_server::server
