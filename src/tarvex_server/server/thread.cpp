#include "tarvex_server/server/thread.hpp"

#include <exception>
#include <new>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "tarvex_server/protocol/methods.hpp"

namespace tarvex_server::server {
namespace {

constexpr auto ConfigurationWait = std::chrono::seconds(2);
constexpr auto FirstOpenWait = std::chrono::milliseconds(25);
constexpr auto Debounce = std::chrono::milliseconds(150);

base::Result<Message, protocol::RecvTimeoutError> wait_without_limit(Receiver& queue) {
  std::optional<Message> message = queue.recv();
  if (!message) return base::fail(protocol::RecvTimeoutError::Closed);
  return std::move(*message);
}

bool configuration_pending(const Server& server) {
  return std::ranges::any_of(server.sink.pending, [](const auto& entry) {
    return std::holds_alternative<PendingConfiguration>(entry.second);
  });
}

// A batch served inside a wait: its failure or a stop ends the wait and the server.
bool serve_in_wait(Server& server, Message first) {
  const BatchOutcome outcome = server.process_batch(server.take_queued(std::move(first)));
  if (!outcome || *outcome) {
    server.schedule.stopping = true;
    return false;
  }
  return true;
}

// Answers to the configuration request come out of `aside`; a settings push before the last answer is superseded.
void take_configuration_answers(Server& server) {
  std::size_t last_answer = server.aside.size();
  for (std::size_t i = 0; i < server.aside.size(); ++i) {
    const Response* answer = as_response(server.aside[i]);
    if (!answer) continue;
    const auto found = server.sink.pending.find(id_key(answer->id));
    if (found != server.sink.pending.end() && std::holds_alternative<PendingConfiguration>(found->second))
      last_answer = i;
  }
  if (last_answer == server.aside.size()) return;
  std::vector<Response> answers;
  std::vector<Message> kept;
  for (std::size_t i = 0; i < server.aside.size(); ++i) {
    Message& message = server.aside[i];
    if (const Response* answer = as_response(message)) {
      const auto found = server.sink.pending.find(id_key(answer->id));
      if (found != server.sink.pending.end() && std::holds_alternative<PendingConfiguration>(found->second)) {
        answers.push_back(std::get<Response>(std::move(message)));
        continue;
      }
    }
    if (i < last_answer && is_notification(message, protocol::method::DidChangeConfiguration)) continue;
    kept.push_back(std::move(message));
  }
  server.aside = std::move(kept);
  for (const Response& answer : answers) server.response(answer);
}

void wait_for_configuration(Server& server) {
  server.schedule.indexing = Schedule::Indexing::Staging;
  server.request_configuration();
  const Clock::time_point deadline = Clock::now() + ConfigurationWait;
  while (configuration_pending(server) && Clock::now() <= deadline) {
    base::Result<Message, protocol::RecvTimeoutError> first = server.queue.recv_until(deadline);
    if (!first) break;
    if (!serve_in_wait(server, std::move(*first))) break;
    take_configuration_answers(server);
    server.sync_document_versions();
  }
}

void wait_for_first_open(Server& server, Clock::time_point deadline) {
  while (server.workspace.documents().empty() && Clock::now() <= deadline) {
    base::Result<Message, protocol::RecvTimeoutError> first = server.queue.recv_until(deadline);
    if (!first) break;
    // What the message tells, a file changed or a document opened, may be what the walk had passed already.
    server.workspace.forget_walk_ahead();
    if (!serve_in_wait(server, std::move(*first))) break;
  }
}

void replay_set_aside(Server& server) {
  std::vector<Message> taken = std::exchange(server.aside, {});
  Cancelled cancelled = cancelled_in(taken);
  std::vector<Message> fresh;
  if (!server.set_aside(fresh, std::move(taken), cancelled)) server.schedule.stopping = true;
  server.aside = std::move(fresh);
}

void start_up(Server& server) {
  if (server.flags.configuration) {
    wait_for_configuration(server);
    // The answer has chosen the index cache the first scan opens and the excludes of its walk, so both are read
    // while the start waits; the scan takes the cache only if it opens that file and the file is still as it was
    // read, and the walk only if nothing came meanwhile and it walks the same directories with the same excludes.
    // The wait for a first open counts from before both are handed over: starting them is part of it.
    const bool waits_for_open =
        !server.schedule.stopping && server.settings.scope_is_workspace && !server.workspace.roots.empty();
    const Clock::time_point open_deadline = Clock::now() + FirstOpenWait;
    if (waits_for_open) server.workspace.walk_ahead();
    if (!server.schedule.stopping) server.workspace.read_store_ahead();
    if (waits_for_open) wait_for_first_open(server, open_deadline);
    server.schedule.indexing = Schedule::Indexing::Idle;
    server.schedule.rescan_wanted = false;
    if (!server.schedule.stopping) replay_set_aside(server);
  }
  if (server.schedule.stopping) return;
  const std::vector<std::string> problems = server.scan_series();
  server.answer_what_was_deferred();
  if (server.schedule.stopping) return;
  server.hierarchy_index_changed();
  if (!server.workspace.documents().empty()) {
    server.refresh_code_lenses();
    server.republish_all();
  }
  server.sink.report_scope(problems);
  server.register_watchers();
}

// When the quiet after the last batch, served at `served`, ends: edited documents are analysed then, and what a run
// of document notifications owes is published; or when a held connection entry is released.
std::optional<Clock::time_point> next_due(Server& server, Clock::time_point served) {
  std::optional<Clock::time_point> due = server.workspace.port_grace.next_due();
  if (!server.dirty.empty() || !server.owed.run.empty()) {
    const Clock::time_point quiet = served + Debounce;
    if (!due || quiet < *due) due = quiet;
  }
  return due;
}

base::Result<void> main_loop(Server& server) {
  Clock::time_point served = Clock::now();
  while (!server.schedule.stopping) {
    BatchOutcome outcome = false;
    const std::optional<Clock::time_point> due = next_due(server, served);
    if (!server.aside.empty()) {
      outcome = server.process_batch(std::exchange(server.aside, {}));
    } else if (!server.held.empty()) {
      outcome = server.process_batch(std::exchange(server.held, {}));
    } else if (server.disk_look_owed() && !server.queue.waiting() && (!due || Clock::now() < *due)) {
      // After the answers, giving way to a message that comes first and to the end of the quiet. What it finds is
      // published at once only when no run of document notifications is waiting for its quiet: that run's
      // publication, when the quiet ends, takes in what the look found too.
      if (server.look_at_disk(due) && server.dirty.empty() && server.owed.run.empty()) {
        server.settle_publications();
      }
      continue;
    } else {
      server.release_port_entries();
      server.check_token_staleness();
      // Edited documents are analysed, and what a run of document notifications owes is published, once the editor
      // has been quiet this long; held connection entries are released when their grace runs out.
      const std::optional<Clock::time_point> deadline = next_due(server, served);
      base::Result<Message, protocol::RecvTimeoutError> first =
          deadline ? server.queue.recv_until(*deadline) : wait_without_limit(server.queue);
      if (!first && first.error() == protocol::RecvTimeoutError::Closed) return {};
      if (!first) {
        server.flush_dirty();
        server.sync_document_versions();
        server.end_document_run();
        server.release_port_entries();
        continue;
      }
      outcome = server.process_batch(server.take_queued(std::move(*first)));
    }
    served = Clock::now();
    if (!outcome) return base::fail(outcome.error());
    if (*outcome) return {};
  }
  return {};
}

}  // namespace

base::Result<void> serve_connection(Connection connection, Handover handover) {
  Receiver queue = TRY(protocol::forward(connection.receiver));
  base::Result<void> result;
  {
    Server server(std::move(connection), std::move(queue), std::move(handover));
    start_up(server);
    if (!server.schedule.stopping) result = main_loop(server);
    // A server told to exit before it was shut down ends with status 1, as the protocol asks.
    if (result && server.schedule.exited_unannounced) {
      result = base::fail(std::string("exit notification without a shutdown request"));
    }
  }
  return result;
}

base::Result<void> run_server_thread(Connection connection, Handover handover) {
  base::Result<void> result;
  const char* ended_by = nullptr;
  auto thread = base::os::Thread::start("tarvex-main", base::os::LargeStackSize, [&] {
    // The state thread builds the index, the largest tables of the process.
    base::os::grow_thread_heap();
    try {
      result = serve_connection(std::move(connection), std::move(handover));
    } catch (const std::bad_alloc&) {
      // What a request or a scan step needs is contained there; this is memory the server itself could not have.
      ended_by = "the server ran out of memory";
    } catch (...) {
      ended_by = "the server thread panicked";
    }
  });
  if (!thread) return base::fail("cannot start the server thread: " + thread.error());
  thread->join();
  if (ended_by) return base::fail(std::string(ended_by));
  return result;
}

}  // namespace tarvex_server::server
