// Serving one batch of messages in arrival order: what is handled now, what waits behind state changes that are
// not applied yet, and the `shutdown`/`exit` exchange.
#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_server/features/lint_trace.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/state/incremental.hpp"

namespace tarvex_server::server {
namespace {

using protocol::method::CancelRequest;

constexpr auto ExitWait = std::chrono::seconds(30);
constexpr std::int32_t InvalidRequest = -32600;

bool changes_state(const Request& request) {
  const Route* route = find_route(request.method);
  return route && route->changes_state;
}

bool is_state_changing_request(const Message& message) {
  const Request* request = as_request(message);
  return request && changes_state(*request);
}

bool is_cancellation(const Message& message) { return is_notification(message, CancelRequest); }

const char* flag(bool value) { return value ? "true" : "false"; }

// The document whose text a notification changes.
std::optional<std::string> changed_document(const Message& message) {
  const Notification* notification = as_notification(message);
  if (!notification || !find_notification(notification->method).edits_text) return std::nullopt;
  return document_uri(notification->params);
}

// A request whose answer edits the document its parameters name.
const Request* editing_request(const Message& message) {
  const Request* request = as_request(message);
  const Route* route = request ? find_route(request->method) : nullptr;
  return route && route->edits_its_document ? request : nullptr;
}

// An answer of nothing to change fits any text.
bool carries_edits(const Response& response) {
  if (!response.outcome) return false;
  const Json& result = *response.outcome;
  return !result.is_null() && !(result.is_array() && result.empty());
}

Response content_modified(RequestId id) {
  return protocol::Failure::coded("the document changed after this request; its edits were for the text before",
                                  protocol::Failure::ContentModified)
      .into_response(std::move(id));
}

}  // namespace

std::vector<Message> Server::take_queued(std::optional<Message> first) {
  ++takes;
  std::vector<Message> batch;
  if (first) batch.push_back(std::move(*first));
  for (auto next = queue.try_recv(); next; next = queue.try_recv()) batch.push_back(std::move(*next));
  note_arrivals(batch);
  return batch;
}

void Server::note_arrivals(std::span<const Message> messages) {
  for (const Message& message : messages) {
    if (const Request* request = editing_request(message)) {
      arrivals.asked[request->id] = ++arrivals.last;
    } else if (std::optional<std::string> uri = changed_document(message)) {
      arrivals.changed[*uri] = ++arrivals.last;
    }
  }
}

// An editor applies an answer's edits to the text it holds when the answer comes. Once it has sent a change of the
// document after the request, that is not the text the edits were made for: even an answer computed after the
// change was applied may meet a text that changed once more.
bool Server::changed_since_asked(const RequestId& id, std::string_view uri) {
  const auto asked = arrivals.asked.find(id);
  if (asked == arrivals.asked.end()) return false;
  const std::uint64_t number = asked->second;
  arrivals.asked.erase(asked);
  const auto changed = arrivals.changed.find(uri);
  if (changed != arrivals.changed.end() && changed->second > number) return true;
  return queue.any_queued([&](const Message& message) { return changed_document(message) == uri; });
}

bool Server::owes_a_state_change(const Message& message) const {
  if (const Notification* notification = as_notification(message)) {
    return find_notification(notification->method).changes_state;
  }
  if (const Response* answer = as_response(message)) {
    const auto found = sink.pending.find(id_key(answer->id));
    return found != sink.pending.end() && std::holds_alternative<PendingConfiguration>(found->second);
  }
  return false;
}

base::Result<void> Server::cancel_deferred(const Message& message) {
  const std::optional<RequestId> id = protocol::cancelled_id(message);
  if (!id) return {};
  const auto found = std::ranges::find_if(deferred, [&](const Request& request) { return request.id == *id; });
  if (found == deferred.end()) return {};
  RequestId request_id = found->id;
  deferred.erase(found);
  if (!sink.send(cancelled_response(std::move(request_id)))) return base::fail(std::string("the client has gone"));
  return {};
}

BatchOutcome Server::process_batch(std::vector<Message> batch) {
  BatchOutcome outcome = serve_batch(std::move(batch));
  settle_batch();
  return outcome;
}

BatchOutcome Server::serve_batch(std::vector<Message> batch) {
  Cancelled cancelled = cancelled_in(batch);
  const std::size_t aside_at_start = aside.size();
  const std::size_t held_at_start = held.size();
  const std::uint64_t saved = outer_state_changes;
  std::vector<Message> kept_cancellations;

  const auto waits_for_state = [&] {
    const auto owes = [&](const Message& message) { return owes_a_state_change(message); };
    // A state change must not overtake a rename held during a scan: its position would move under it.
    return outer_state_changes != 0 || std::ranges::any_of(aside, owes) || std::ranges::any_of(held, owes) ||
           !held.empty() || std::ranges::any_of(aside, is_state_changing_request);
  };
  const auto must_wait = [&](const Message& message) {
    if (const Request* request = as_request(message)) {
      // A notification of a batch that this one is served within (a scan run by a settings change, say) is still
      // to be handled: a didOpen there may be of the very document the request asks about.
      if (schedule.index_pending() || !aside.empty() || !held.empty() || outer_state_changes != 0) return true;
      return schedule.scanning() && changes_state(*request);
    }
    // Neither waits for anything itself, but neither overtakes what was set aside before it.
    if (is_cancellation(message) || std::holds_alternative<Rejected>(message)) return !aside.empty() || !held.empty();
    return owes_a_state_change(message) && waits_for_state();
  };

  for (std::size_t at = 0; at < batch.size(); ++at) {
    outer_state_changes = saved;
    Message& message = batch[at];
    // An `exit` that no `shutdown` announced ends the server at once, and with a failure, whatever still waits.
    if (is_notification(message, protocol::method::Exit)) {
      schedule.exited_unannounced = true;
      return true;
    }
    if (must_wait(message)) {
      if (TRY(answered_ahead(message, {}, cancelled))) continue;
      TRY(cancel_deferred(message));
      if (verbose) {
        if (const Request* request = as_request(message)) {
          sink.timing(fmt::format(
              "{} HELD behind a rescan (answering={}, wanted={}, already held={}, schedule.staging={})",
              request->method, flag(schedule.indexing == Schedule::Indexing::Rescanning), flag(schedule.rescan_wanted),
              aside.size(), flag(schedule.indexing == Schedule::Indexing::Staging)));
        }
      }
      const bool state_changing = is_state_changing_request(message);
      std::vector<Message> waiting = std::move(kept_cancellations);
      waiting.push_back(std::move(message));
      std::vector<Message> later(std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(at) + 1),
                                 std::make_move_iterator(batch.end()));
      TRY(set_aside(waiting, std::move(later), cancelled));
      const bool into_held = !held.empty() || (aside.empty() && schedule.scanning() && state_changing);
      std::vector<Message>& list = into_held ? held : aside;
      const std::size_t start = std::min(into_held ? held_at_start : aside_at_start, list.size());
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(start), std::make_move_iterator(waiting.begin()),
                  std::make_move_iterator(waiting.end()));
      outer_state_changes = saved;
      return false;
    }

    const auto later_state_changes =
        std::ranges::count_if(batch.begin() + static_cast<std::ptrdiff_t>(at) + 1, batch.end(),
                              [&](const Message& later) { return owes_a_state_change(later); });
    outer_state_changes = saved + static_cast<std::uint64_t>(later_state_changes);

    if (Request* request = std::get_if<Request>(&message)) {
      if (request->method == protocol::method::Shutdown) {
        schedule.widen_owed.clear();  // no scan is worth starting now
        settle_publications();
        sink.send(Response::success(request->id, Json()));
        return wait_for_exit();
      }
      if (const auto found = cancelled.find(request->id); found != cancelled.end()) {
        cancelled.erase(found);
        arrivals.asked.erase(request->id);
        if (!sink.send(cancelled_response(request->id))) return base::fail(std::string("the client has gone"));
        continue;
      }
      std::optional<Request> copy;
      const Route* route = find_route(request->method);
      if (schedule.scanning() && route && route->deferred_when_empty) copy = *request;
      const std::optional<std::string> edited =
          route && route->edits_its_document ? document_uri(request->params) : std::nullopt;
      const std::string method = request->method;
      const Clock::time_point start = Clock::now();
      if (verbose) arm_request_trace();
      Routed answer = answer_request(std::move(*request));
      if (verbose) {
        sink.timing(fmt::format("{} answered in {}", method, milliseconds_since(start)));
        say_request_trace(method, start);
      }
      if (copy && answer.found_nothing) {
        if (verbose) {
          sink.timing(fmt::format("{} DEFERRED to the next publish (empty mid-scan, already deferred={})", method,
                                  deferred.size()));
        }
        deferred.push_back(std::move(*copy));
        settle_publications();
        continue;
      }
      if (edited && changed_since_asked(answer.response.id, *edited) && carries_edits(answer.response)) {
        answer.response = content_modified(std::move(answer.response.id));
      }
      if (!deliver(sink, std::move(answer))) return base::fail(std::string("the client has gone"));
      settle_publications();
    } else if (is_cancellation(message)) {
      TRY(cancel_deferred(message));
      kept_cancellations.push_back(std::move(message));
      continue;
    } else if (std::holds_alternative<Notification>(message)) {
      TRY(handle_notification_in_batch(batch, at, cancelled));
    } else if (const Response* answer = as_response(message)) {
      response(*answer);
    } else if (const Rejected* rejected = std::get_if<Rejected>(&message)) {
      if (!reject(sink, *rejected)) return base::fail(std::string("the client has gone"));
    } else {
      drop_unreadable(std::get<UnreadableAnswer>(message));
    }
  }
  outer_state_changes = saved;
  return false;
}

void Server::arm_request_trace() {
  request_trace = RequestTrace{.armed = true};
  features::lint_trace::trace() = {};
  features::lint_trace::arm(true);
  features::lint_trace::set_in_flush(true);
}

void Server::say_request_trace(const std::string& method, Clock::time_point start) {
  features::lint_trace::arm(false);
  features::lint_trace::set_in_flush(false);
  const RequestTrace trace = std::exchange(request_trace, {});
  const features::lint_trace::Trace& lint = features::lint_trace::trace();
  const bool linted = lint.flush.passes != 0 || lint.request.passes != 0;
  if (!trace.recorded && !linted) return;
  const state::AnalysisTimes& times = trace.rebuild;
  const std::string rebuild = fmt::format(
      "lex={:.2f}ms parse={:.2f}ms defines={:.2f}ms analyze={:.2f}ms external={:.2f}ms lines={:.2f}ms "
      "publish={:.2f}ms documents={}",
      times.lex, times.parse, times.defines, times.analyze, times.external, times.lines, trace.publish,
      times.documents);
  sink.timing(
      fmt::format("codeaction method={} total={} flush{{wall={:.2f}ms buffers={} parses={} {}}} rebuild{{{}}} "
                  "action{{{}}}",
                  method, milliseconds_since(start), trace.flush_wall, trace.buffers, trace.parses, lint.flush.fields(),
                  rebuild, lint.request.fields()));
}

BatchOutcome Server::wait_for_exit() {
  const Clock::time_point deadline = Clock::now() + ExitWait;
  while (true) {
    base::Result<Message, protocol::RecvTimeoutError> received = from_client.recv_until(deadline);
    if (!received) {
      return base::fail(std::string(received.error() == protocol::RecvTimeoutError::Timeout
                                        ? "timed out waiting for exit notification"
                                        : "channel disconnected waiting for exit notification"));
    }
    const Message next = std::move(*received);
    if (is_notification(next, protocol::method::Exit)) return true;
    // The editor may still answer a request of the server, or cancel one, before it sends `exit`.
    if (as_response(next) || is_cancellation(next)) continue;
    if (const auto* unreadable = std::get_if<UnreadableAnswer>(&next)) {
      drop_unreadable(*unreadable);
      continue;
    }
    // Nor does a message that cannot be read end the wait: it is answered as at any other time.
    if (const auto* rejected = std::get_if<Rejected>(&next)) {
      reject(sink, *rejected);
      continue;
    }
    // The protocol refuses every request after `shutdown` as invalid; only `exit` ends the wait.
    if (const auto* request = std::get_if<Request>(&next)) {
      const std::string refusal =
          fmt::format("the server is shut down: `{}` came after `shutdown`", base::echoed(request->method));
      if (!sink.send(Response::failure(request->id, InvalidRequest, refusal))) {
        return base::fail(std::string("the client has gone"));
      }
      continue;
    }
    // A notification changes nothing now.
  }
}

}  // namespace tarvex_server::server

namespace tarvex_server::server {

Routed Server::answer_request(Request request) {
  try {
    // The look at the disk that an open or a save owes is not waited for: the answer is made from the buffers and the
    // index as they stand, and what the look finds is published when it ends.
    analyse_dirty();
    if (publications_follow_answers()) {
      widen_owed();
      refresh_owed_overlays();
      // The candidates the run owes follow the answer too, unless it reads them.
      if (const Route* route = find_route(request.method); route && route->reads_candidates) {
        state::refresh_owed_names(workspace);
      }
    } else {
      settle_publications();
    }
  } catch (const std::bad_alloc&) {
    // The buffers not analysed yet wait for the next request; this one fails as its own work would.
    return {.response = out_of_memory().into_response(std::move(request.id))};
  }
  // What the request lints from here on belongs to the request group of its trace, not to the flush's.
  features::lint_trace::set_in_flush(false);
  sync_document_versions();
  return route_request(*this, std::move(request));
}

base::Result<void> Server::handle_notification_in_batch(std::vector<Message>& batch, std::size_t at,
                                                        Cancelled& cancelled) {
  Notification notification = std::get<Notification>(std::move(batch[at]));
  const NotificationRoute& route = find_notification(notification.method);
  const auto rest_begin = batch.begin() + static_cast<std::ptrdiff_t>(at) + 1;
  const bool ahead_of_it = route.buffer_requests_pass && std::any_of(rest_begin, batch.end(), is_buffer_request);
  if (ahead_of_it) {
    // The notification itself counts as pending for the requests behind it.
    const std::uint64_t during = outer_state_changes;
    std::vector<Message> rest(std::make_move_iterator(rest_begin), std::make_move_iterator(batch.end()));
    batch.erase(rest_begin, batch.end());
    std::vector<Message> kept;
    kept.push_back(notification);
    std::optional<std::string> failure;
    for (Message& message : rest) {
      if (is_buffer_request(message)) {
        base::Result<bool> answered = answered_ahead(message, kept, cancelled);
        if (!answered) {
          failure = answered.error();
        } else if (*answered) {
          continue;
        }
      }
      kept.push_back(std::move(message));
    }
    outer_state_changes = during;
    if (failure) return base::fail(*failure);
    batch.insert(batch.end(), std::make_move_iterator(kept.begin() + 1), std::make_move_iterator(kept.end()));
  }
  if (!route.widens_scope) {
    this->notification(std::move(notification));
    return {};
  }
  schedule.widening = Schedule::Widening::Opening;
  this->notification(std::move(notification));
  schedule.widening = Schedule::Widening::None;
  std::optional<std::vector<base::Path>> widen = std::exchange(schedule.widen_to, std::nullopt);
  if (!widen) return {};
  // The rest of the batch waits for the widening, except what can be answered from a buffer now.
  const auto rest_begin_after = batch.begin() + static_cast<std::ptrdiff_t>(at) + 1;
  const auto later_changes = static_cast<std::uint64_t>(std::count_if(
      rest_begin_after, batch.end(), [&](const Message& message) { return owes_a_state_change(message); }));
  const std::uint64_t restore = outer_state_changes;
  outer_state_changes = outer_state_changes > later_changes ? outer_state_changes - later_changes : 0;
  schedule.widening = Schedule::Widening::Indexing;
  std::vector<Message> rest(std::make_move_iterator(rest_begin_after), std::make_move_iterator(batch.end()));
  batch.erase(rest_begin_after, batch.end());
  std::vector<Message> fresh;
  const base::Result<void> set = set_aside(fresh, std::move(rest), cancelled);
  outer_state_changes = restore;
  if (!set) return set;
  reindex_widened(std::move(*widen));
  schedule.widening = Schedule::Widening::None;  // also when the widening gave way to an owed rescan
  batch.insert(batch.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  return {};
}

}  // namespace tarvex_server::server
