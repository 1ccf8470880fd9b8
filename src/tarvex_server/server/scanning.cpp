// Driving whole scans on the server thread: progress around them, the editor served between their steps, the
// deferred answers after them, and the rescans that settings, saves and watched files ask for.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "tarvex_core/journal.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/progress.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/state/incremental.hpp"

namespace tarvex_server::server {
namespace {

tarvex_core::journal::Recovery::Waiting waiting_for_a_writer(Sink& sink) {
  return [&sink](const base::Path& directory) {
    sink.log(2, fmt::format("tarvex: waiting for another program's write in {} to end", directory.display()));
  };
}

// A scan this small is done in one go; a larger one serves the editor between its steps.
constexpr std::size_t InterleaveAbove = 64;
// Files indexed before a partial publication is worth its merge.
constexpr std::size_t PublishAt = 512;

const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

constexpr std::string_view OutOfMemory =
    "tarvex ran out of memory indexing the workspace: until a later scan completes the index, answers come from what "
    "it had indexed and renames are refused; the next save tries again";

}  // namespace

std::optional<std::string> Server::begin_indexing() {
  if (!flags.work_done_progress) return std::nullopt;
  std::string token = fmt::format("tarvex-index-{}", progress_counter++);
  sink.request(protocol::method::WorkDoneProgressCreate,
               protocol::encode(protocol::WorkDoneProgressCreateParams{.token = token}));
  sink.progress(token, protocol::WorkDoneProgressBegin{.title = "Indexing Verilog workspace"});
  return token;
}

void Server::end_indexing(const std::optional<std::string>& token, std::uint64_t skipped, std::uint64_t cached) {
  if (!token) return;
  const std::size_t files = workspace.index().live_files().size();
  std::string message = fmt::format("{} file{} indexed", files, plural(files));
  if (cached != 0) message += fmt::format(", {} from cache", cached);
  if (skipped != 0) message += fmt::format(", {} skipped", skipped);
  sink.progress(*token, protocol::WorkDoneProgressEnd{.message = std::move(message)});
}

std::vector<std::string> Server::scan_once() {
  // A scan reads the candidates it keeps on from, and stores them with the index.
  state::refresh_owed_names(workspace);
  const std::optional<std::string> token = begin_indexing();
  try {
    std::vector<std::string> problems = scan_and_index(token);
    schedule.index_short = false;
    return problems;
  } catch (const std::bad_alloc&) {
    return keep_short_index(token);
  }
}

std::vector<std::string> Server::keep_short_index(const std::optional<std::string>& token) {
  // What the scan held is freed by now. The index keeps what it had taken in, as a scan that is still running
  // would leave it; a later scan tries again.
  workspace.settle_short_index();
  schedule.index_short = true;
  if (token) sink.progress(*token, protocol::WorkDoneProgressEnd{.message = std::string(OutOfMemory)});
  return {std::string(OutOfMemory)};
}

std::vector<std::string> Server::scan_and_index(const std::optional<std::string>& token) {
  const Clock::time_point start = Clock::now();
  const double since_start = std::chrono::duration<double, std::milli>(start - started).count();
  const IndexWatch watch(sink, token, settings.log_files);
  const IndexWatch quiet = watch.without_token();
  const auto watcher_of = [](const IndexWatch& which) {
    return [&which](const state::IndexEvent& event) { which.see(event); };
  };
  auto seeing = watcher_of(watch);
  auto seeing_quietly = watcher_of(quiet);
  // A write of several files that ended with its process is finished or undone before the scan reads any of them.
  std::vector<base::Path> roots = workspace.roots;
  std::ranges::copy(workspace.scope_dirs(), std::back_inserter(roots));
  const std::vector<std::string> recovered = tarvex_core::journal::recover(roots, waits, waiting_for_a_writer(sink));
  for (const std::string& done : recovered) sink.log(2, "tarvex: " + done);
  // The files a recovery put in place or took away were not there for a walk begun before it.
  if (!recovered.empty()) workspace.forget_walk_ahead();
  state::Scan scan = state::begin_scan(workspace, seeing, verbose);

  std::optional<bool> interleaved;
  const auto decide = [&] {
    if (interleaved || scan.walking) return;
    const bool folder_first = scan.pending.has_value();
    interleaved = scan.work_list.size() > InterleaveAbove || folder_first;
    if (verbose) {
      sink.timing(fmt::format("scan started: {} file{}{}{}", scan.work_list.size(), plural(scan.work_list.size()),
                              folder_first ? " (the folder first)" : "", *interleaved ? ", interleaved" : ""));
    }
  };
  decide();
  while (true) {
    // Progress is told only against a complete list of files.
    const bool listed = !scan.walking && !scan.pending;
    const bool more =
        listed ? state::scan_step(workspace, scan, seeing) : state::scan_step(workspace, scan, seeing_quietly);
    if (!scan.writes_met.empty()) recover_writes_met(scan);
    decide();
    if (!more) break;
    if (interleaved && !*interleaved) continue;
    schedule.index_partial = scan.near_part_pending();
    if (serve_between_steps(scan)) {
      // Told to stop: the scan is dropped unfinished, and its progress never ends.
      return {};
    }
    if (std::exchange(schedule.opened_mid_scan, false)) {
      state::open_next(workspace, scan, seeing_quietly);
      schedule.index_partial = scan.near_part_pending();
    }
  }
  if (scan.trace.rescan_requested != 0) schedule.rescan_wanted = true;
  const std::uint64_t skipped = scan.skipped;
  const std::uint64_t cached = scan.cached;
  const std::size_t listed = scan.work_list.size();
  std::vector<std::string> problems = state::finish_scan(workspace, std::move(scan));
  say_cache_notes();
  end_indexing(token, skipped, cached);
  // What the scan still holds is freed once the client has been sent the end.
  {
    const state::Scan finished = std::move(scan);
  }
  if (verbose) {
    sink.timing(fmt::format("scan finished: {} file{} ({} skipped, {} from cache) in {}", listed, plural(listed),
                            skipped, cached, milliseconds_since(start)));
  }
  say_scan_trace(since_start);
  return problems;
}

// A folder below the roots may hold the journal of a writer whose root it was: the walk met it, and it is finished,
// undone or waited for before any file of the walk is read.
void Server::recover_writes_met(state::Scan& scan) {
  tarvex_core::journal::Recovery recovery(workspace.roots, waits, waiting_for_a_writer(sink));
  for (const tarvex_core::ResumableWalk::WriteMet& met : std::exchange(scan.writes_met, {})) {
    recovery.listed(met.directory, met.names);
  }
  const std::vector<std::string> said = recovery.take_said();
  for (const std::string& done : said) sink.log(2, "tarvex: " + done);
  // A write that created or removed files changed what the walk listed.
  if (!said.empty()) schedule.rescan_wanted = true;
}

bool Server::serve_while_waiting(std::chrono::milliseconds pause) {
  const Clock::time_point until = Clock::now() + pause;
  while (!schedule.stopping) {
    base::Result<Message, protocol::RecvTimeoutError> first = queue.recv_until(until);
    if (!first) return first.error() != protocol::RecvTimeoutError::Closed;
    const BatchOutcome outcome = process_batch(take_queued(std::move(*first)));
    if (!outcome || *outcome) schedule.stopping = true;
  }
  return false;
}

void Server::say_scan_trace(double since_start) {
  state::ScanTrace trace = std::exchange(workspace.scan_trace, {});
  if (!trace.tracing) return;
  trace.since_start = since_start;
  for (const std::string& line : trace.lines()) sink.timing(line);
}

bool Server::serve_between_steps(state::Scan& scan) {
  std::vector<Message> batch;
  // What was set aside behind a notification that an enclosing batch has still to handle waits for it.
  const bool release = !schedule.index_pending() && outer_state_changes == 0;
  if (release) batch = std::exchange(aside, {});
  const bool released = !batch.empty();
  std::vector<Message> arrived = take_queued();
  // Publishing merges into the whole index, so it waits for a batch to serve and enough files to make it worth it.
  const bool publish = released || ((!arrived.empty() || !deferred.empty()) && state::unpublished(scan) >= PublishAt);
  if (publish) {
    state::publish_partial(workspace, scan);
    for (Request& request : std::exchange(deferred, {})) batch.push_back(std::move(request));
  }
  batch.insert(batch.end(), std::make_move_iterator(arrived.begin()), std::make_move_iterator(arrived.end()));
  if (batch.empty()) return false;
  schedule.opened_mid_scan = false;
  const BatchOutcome outcome = process_batch(std::move(batch));
  if (!outcome || *outcome) schedule.stopping = true;
  return schedule.stopping;
}

void Server::answer_what_was_deferred() {
  std::vector<Request> taken = std::exchange(deferred, {});
  if (taken.empty() || schedule.stopping) return;
  std::vector<Message> batch(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  const BatchOutcome outcome = process_batch(std::move(batch));
  if (!outcome || *outcome) schedule.stopping = true;
}

std::vector<std::string> Server::scan_series(Schedule::Indexing first) {
  schedule.indexing = first;
  std::vector<std::string> problems = scan_once();
  while (schedule.rescan_wanted && !schedule.stopping) {
    schedule.rescan_wanted = false;
    schedule.indexing = Schedule::Indexing::Rescanning;
    problems = scan_once();
  }
  schedule.indexing = Schedule::Indexing::Idle;
  schedule.index_partial = schedule.opened_mid_scan = false;
  return problems;
}

void Server::refresh_code_lenses() {
  if (flags.code_lens_refresh) sink.request(protocol::method::CodeLensRefresh);
}

void Server::reindex() {
  if (schedule.busy()) {
    schedule.rescan_wanted = true;
    return;
  }
  // The editor has told of changes (files written, a save, new settings) that the index does not hold yet: a
  // request asked meanwhile waits for them, since an answer from the index as it was would be stale, not partial.
  std::vector<std::string> problems = scan_series(Schedule::Indexing::Rescanning);
  answer_what_was_deferred();
  if (schedule.stopping) return;
  refresh_code_lenses();
  hierarchy_index_changed();
  sink.report_scope(problems);
  republish_all();
}

void Server::reindex_widened(std::vector<base::Path> dirs) {
  if (schedule.busy()) {
    schedule.rescan_wanted = true;  // the owed whole rescan covers them
    return;
  }
  if (schedule.widening == Schedule::Widening::Opening) {
    // The batch that handles the didOpen widens once it has set the rest of the batch aside.
    std::vector<base::Path>& pending_roots = schedule.widen_to.emplace();
    pending_roots.insert(pending_roots.end(), dirs.begin(), dirs.end());
    return;
  }
  schedule.widening = Schedule::Widening::Indexing;
  ++work.widenings;
  const Clock::time_point start = Clock::now();
  const double since_start = std::chrono::duration<double, std::milli>(start - started).count();
  if (verbose) {
    std::string folders;
    for (const base::Path& dir : dirs) folders += (folders.empty() ? "" : ", ") + dir.display();
    sink.timing(fmt::format("widen started: {} folder{} added: {}", dirs.size(), plural(dirs.size()), folders));
  }
  const std::optional<std::string> token = begin_indexing();
  std::vector<std::string> problems;
  try {
    problems = widen_and_index(token, dirs, start, since_start);
  } catch (const std::bad_alloc&) {
    problems = keep_short_index(token);
  }
  schedule.widening = Schedule::Widening::None;
  refresh_code_lenses();
  hierarchy_index_changed();
  sink.report_scope(problems);
  republish_all();
}

std::vector<std::string> Server::widen_and_index(const std::optional<std::string>& token,
                                                 const std::vector<base::Path>& dirs, Clock::time_point start,
                                                 double since_start) {
  const IndexWatch watch(sink, token, settings.log_files);
  auto seeing = [&watch](const state::IndexEvent& event) { watch.see(event); };
  state::Scan scan = state::begin_widen(workspace, dirs, seeing, verbose);
  const std::size_t listed = scan.work_list.size();
  while (state::scan_step(workspace, scan, seeing)) {
    std::vector<Message> arrived = take_queued();
    if (arrived.empty() || schedule.stopping) continue;
    Cancelled cancelled = cancelled_in(arrived);
    std::vector<Message> kept;
    if (!set_aside(kept, std::move(arrived), cancelled)) {
      schedule.stopping = true;
      break;
    }
    std::vector<Message>& into = held.empty() || !aside.empty() ? aside : held;
    into.insert(into.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  }
  const std::uint64_t skipped = scan.skipped;
  const std::uint64_t cached = scan.cached;
  std::vector<std::string> problems = state::finish_scan(workspace, std::move(scan));
  say_cache_notes();
  end_indexing(token, skipped, cached);
  {
    const state::Scan finished = std::move(scan);
  }
  if (verbose) {
    sink.timing(fmt::format("widen finished: {} file{} ({} skipped, {} from cache) in {}", listed, plural(listed),
                            skipped, cached, milliseconds_since(start)));
  }
  say_scan_trace(since_start);
  return problems;
}

void Server::reindex_around(std::span<const base::Path> files) {
  const std::vector<base::Path> before = workspace.scope_dirs();
  for (const base::Path& file : files) workspace.note_opened(file);
  // More opened directories only ever add raised ones, so the scope grows and nothing indexed leaves it.
  std::vector<base::Path> added;
  for (const base::Path& dir : workspace.scope_dirs()) {
    if (!std::ranges::binary_search(before, dir)) added.push_back(dir);
  }
  if (!added.empty()) reindex_widened(std::move(added));
}

bool Server::reindex_one(const base::Path& path) {
  if (schedule.busy()) {
    schedule.rescan_wanted = true;
    return true;
  }
  // One file cannot complete an index that a scan left short.
  if (schedule.index_short) {
    reindex();
    return true;
  }
  const Clock::time_point start = Clock::now();
  const state::Update update = state::update_one_file(workspace, path);
  if (update == state::Update::NotTracked) return false;
  if (update == state::Update::Changed) {
    ++work.files_reindexed;
    refresh_code_lenses();
    hierarchy_index_changed();
  }
  owe_every_document();
  if (verbose) {
    sink.timing(fmt::format("reindex_one({}{}) took {}", path.display(),
                            update == state::Update::Unchanged ? ", unchanged" : "", milliseconds_since(start)));
  }
  return true;
}

void Server::owe_disk_look() {
  // A client that registered for file events tells what changed; a look taken since this take began saw it all.
  // A scan under way lists the folders itself.
  if (flags.watch_registration || schedule.busy() || disk_looked_at == takes || disk_look_for == takes) return;
  // A look under way since an earlier take may have passed a folder that changed before this take's messages.
  disk_look_for = takes;
  workspace.folder_times.begin_look();
}

bool Server::look_at_disk(std::optional<Clock::time_point> until) {
  if (!disk_look_for) return true;
  // A scan under way lists the folders itself.
  if (schedule.busy()) {
    disk_look_for.reset();
    return true;
  }
  // Nor is one taken within a widening: it waits for the widening to end.
  if (schedule.widening != Schedule::Widening::None) return false;
  // A few hundred folders take well under a millisecond.
  constexpr std::size_t Step = 256;
  while (!workspace.folder_times.look(Step)) {
    if (queue.waiting() || (until && Clock::now() >= *until)) return false;
  }
  disk_looked_at = std::exchange(disk_look_for, std::nullopt);
  const std::uint32_t scans = workspace.scan_count;
  state::FolderChanges changes = workspace.folder_times.changes(workspace);
  if (!changes.vanished.empty()) reindex_watched(changes.vanished, changes.vanished);
  // A whole scan it needed found the new files and read every file again.
  if (workspace.scan_count != scans) return true;
  if (!changes.changed.empty() && schedule.index_short) {
    reindex();  // one file cannot complete an index that a scan left short
    return true;
  }
  // A file read again whose facts are the ones indexed changes nothing.
  std::uint64_t reindexed = 0;
  for (const base::Path& file : changes.changed) {
    if (state::update_one_file(workspace, file) == state::Update::Changed) ++reindexed;
  }
  if (reindexed != 0) {
    work.files_reindexed += reindexed;
    refresh_code_lenses();
    hierarchy_index_changed();
    owe_every_document();
  }
  if (!changes.to_walk.empty()) reindex_widened(std::move(changes.to_walk));
  return true;
}

}  // namespace tarvex_server::server
