// Answering ahead: while the server holds messages, a read-only request about one open document is answered at
// once when nothing still pending can change that document.
#include <algorithm>

#include <fmt/format.h>

#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

const Route* route_of(const Message& message) {
  const Request* request = as_request(message);
  return request ? find_route(request->method) : nullptr;
}

}  // namespace

std::optional<std::string> document_uri(const Json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto document = params.find("textDocument");
  if (document == params.end() || !document->is_object()) return std::nullopt;
  const auto uri = document->find("uri");
  if (uri == document->end() || !uri->is_string()) return std::nullopt;
  std::string text = uri->get<std::string>();
  if (!protocol::uri::is_uri(text)) return std::nullopt;
  return text;
}

bool is_buffer_request(const Message& message) {
  const Route* route = route_of(message);
  return route && route->ahead == Ahead::Buffer;
}

bool Server::can_reach(const Message& message, std::string_view uri) const {
  if (as_request(message) || std::holds_alternative<UnreadableAnswer>(message) ||
      std::holds_alternative<Rejected>(message))
    return false;
  if (const Response* answer = as_response(message)) {
    const auto found = sink.pending.find(id_key(answer->id));
    return found != sink.pending.end() && std::holds_alternative<PendingConfiguration>(found->second);
  }
  const Notification& notification = std::get<Notification>(message);
  switch (find_notification(notification.method).reach) {
    case Reach::None:
      return false;
    case Reach::All:
      return true;
    case Reach::One:
      break;
  }
  const std::optional<std::string> named = document_uri(notification.params);
  return !named || *named == uri;
}

base::Result<bool> Server::answered_ahead(const Message& message, const std::vector<Message>& earlier,
                                          Cancelled& cancelled) {
  const Request* request = as_request(message);
  const Route* route = route_of(message);
  if (!route) return false;
  const bool buffer = route->ahead == Ahead::Buffer;
  const bool tokens =
      route->ahead == Ahead::Tokens || (flags.semantic_tokens_refresh && route->ahead == Ahead::TokensOnRefresh);
  if (!buffer && !tokens) return false;
  const std::optional<std::string> uri = document_uri(request->params);
  if (!uri || !workspace.document(*uri)) return false;
  if (outer_state_changes != 0) return false;
  const auto reaches = [&](const Message& pending_message) { return can_reach(pending_message, *uri); };
  if (std::ranges::any_of(aside, reaches) || std::ranges::any_of(held, reaches) ||
      std::ranges::any_of(earlier, reaches)) {
    return false;
  }
  const auto dirty_entry = std::ranges::find(dirty, *uri, &std::pair<std::string, std::string>::first);
  bool analysed = false;
  if (tokens) {
    if (dirty_entry != dirty.end()) return false;
  } else {
    if (schedule.indexing == Schedule::Indexing::Staging || configuration_request) return false;
    if (dirty_entry != dirty.end()) {
      std::string text = std::move(dirty_entry->second);
      dirty.erase(dirty_entry);
      // In a run over several documents, what the analysis owes is published after the answer.
      analysed = publications_follow_answers();
      analyze_and_owe(*uri, std::move(text));
      if (!analysed) settle_publications();
    }
    sync_document_versions();
    const state::Document* document = workspace.document(*uri);
    if (!document || !route->from_buffer(*document, request->params)) return false;
  }
  if (const auto found = cancelled.find(request->id); found != cancelled.end()) {
    cancelled.erase(found);
    if (!sink.send(cancelled_response(request->id))) return base::fail(std::string("the client has gone"));
    if (analysed) settle_publications();
    return true;
  }
  refresh_owed_overlays();
  const Clock::time_point start = Clock::now();
  const bool held_messages = holds();
  Routed answer = route_request(*this, Request(*request));
  if (verbose) {
    sink.timing(fmt::format("{} answered from the buffer ahead of a scan (held={}, settled={}) in {}", request->method,
                            aside.size(), held_messages ? "false" : "true", milliseconds_since(start)));
  }
  if (!deliver(sink, std::move(answer))) return base::fail(std::string("the client has gone"));
  if (analysed) settle_publications();
  return true;
}

base::Result<void> Server::set_aside(std::vector<Message>& out, std::vector<Message> messages, Cancelled& cancelled) {
  for (Message& message : messages) {
    if (TRY(answered_ahead(message, out, cancelled))) continue;
    out.push_back(std::move(message));
  }
  return {};
}

}  // namespace tarvex_server::server
