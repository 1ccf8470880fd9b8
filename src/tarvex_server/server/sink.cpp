#include "tarvex_server/server/sink.hpp"

#include <chrono>

#include <fmt/format.h>

#include "tarvex_server/protocol/methods.hpp"

namespace tarvex_server::server {

bool Sink::send(Message message) { return to_client_.send(std::move(message)).has_value(); }

std::string Sink::request(std::string_view method, Json params) {
  std::string id = fmt::format("tarvex-{}", request_counter++);
  send(Request{id, std::string(method), std::move(params)});
  return id;
}

std::string Sink::request(std::string_view method, Json params, Pending awaited) {
  std::string id = request(method, std::move(params));
  pending.insert_or_assign(id_key(RequestId(id)), std::move(awaited));
  return id;
}

void Sink::notify(std::string_view method, Json params) { send(Notification{std::string(method), std::move(params)}); }

void Sink::log(int type, std::string message) {
  notify(protocol::method::LogMessage,
         protocol::encode(protocol::MessageParams{.type = type, .message = std::move(message)}));
}

void Sink::show(int type, std::string message) {
  notify(protocol::method::ShowMessage,
         protocol::encode(protocol::MessageParams{.type = type, .message = std::move(message)}));
}

void Sink::timing(const std::string& line) { log(4, "timing: " + line); }

// Progress is posted: a scan reports on at most a thousand of its files, and waiting for the writer to take each
// report held the scan up more than reading the files did. The next message that waits waits for these too. A report
// may wait a little for the ones after it, so that the writer is woken once for all that come meanwhile, not once
// each; the beginning and the end go at once, the end taking every report before it along.
//
// Its params are written here, straight from the record, into room that a report's text fits: a scan makes
// hundreds of them between two files' steps, and building each one's tree cost more than the rest of the report.
void Sink::progress(const std::string& token, Progress value) {
  constexpr auto ReportDelay = std::chrono::milliseconds(2);
  constexpr std::size_t Room = 256;
  const bool report = std::holds_alternative<protocol::WorkDoneProgressReport>(value);
  Message message =
      Notification{std::string(protocol::method::Progress),
                   protocol::encode_written(protocol::ProgressParams{.token = token, .value = std::move(value)}, Room)};
  if (report) {
    to_client_.post_soon(std::move(message), ReportDelay);
  } else {
    to_client_.post(std::move(message));
  }
}

void Sink::report_scope(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) log(2, "tarvex: " + problem);
  if (problems.size() == 1) {
    show(2, "tarvex: " + problems.front());
  } else if (problems.size() > 1) {
    show(2, fmt::format("tarvex: {} (and {} more — see the tarvex log)", problems.front(), problems.size() - 1));
  }
}

bool reject(Sink& sink, const Rejected& rejected) {
  if (!rejected.notification) return sink.send(rejected);
  sink.log(2, "tarvex: dropped a notification that cannot be read: " + rejected.error.message);
  return true;
}

}  // namespace tarvex_server::server
