// The whole mutable state of the language server. The server thread builds it and owns it for its whole life; no
// other thread ever sees it. The routines that change state get it by reference; a handler that only reads gets a
// `View` of it, and at most the one cache it keeps its results in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex_core/turn.hpp"
#include "tarvex_server/features/format_auto_style.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/features/lint_project.hpp"
#include "tarvex_server/protocol/connection.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/kept.hpp"
#include "tarvex_server/server/message.hpp"
#include "tarvex_server/server/settings.hpp"
#include "tarvex_server/server/sink.hpp"
#include "tarvex_server/server/view.hpp"
#include "tarvex_server/state/scan.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::server {

// The ends of the message layer that the server thread owns. A server made for a test has no disposal thread:
// what it is done with is freed where it is.
struct Connection {
  Sender sender;      // to the editor
  Receiver receiver;  // from the editor
  std::optional<Sender> disposal;

  static Connection of(protocol::Connection connection) {
    return {std::move(connection.sender), std::move(connection.receiver), std::move(connection.disposal)};
  }
};

// An unbounded channel, for a server that tests drive without the message layer.
template <class T>
struct Channel {
  using Sender = protocol::Sender<T>;
  using Receiver = protocol::Receiver<T>;

  static std::pair<protocol::Sender<T>, protocol::Receiver<T>> make() { return protocol::unbounded_channel<T>(); }
};

// What the handshake hands to the server thread.
struct Handover {
  std::vector<base::Path> roots;           // in the client's order
  std::optional<base::Path> storage_path;  // where the client offers to keep the index cache
  ClientFlags flags;
  bool verbose = false;
};

// Where the server stands with its scans, which decides what may be answered now and what must wait.
struct Schedule {
  // What whole scans are at, one thing at a time.
  enum class Indexing : std::uint8_t {
    Idle,
    Staging,     // the start-up wait for the first documents and the configuration
    Scanning,    // the first scan of the start's series
    Rescanning,  // any other: owed to what the editor told of, or to what changed during the scan before
  };
  // Where the widening of the scope by a didOpen is.
  enum class Widening : std::uint8_t {
    None,
    Opening,   // a didOpen is being handled: the folders it adds wait in `widen_to`
    Indexing,  // the folders a didOpen added are being indexed
  };

  Indexing indexing = Indexing::Idle;
  Widening widening = Widening::None;
  bool index_partial = false;  // a scan published before it reached the open files' neighbourhood
  bool index_short = false;    // the last scan ran out of memory: the index holds what it had indexed by then
  bool opened_mid_scan = false;
  bool rescan_wanted = false;
  bool stopping = false;
  bool exited_unannounced = false;                  // `exit` came without `shutdown`, which the exit status tells
  std::optional<std::vector<base::Path>> widen_to;  // taken by the batch right after the didOpen that set it
  std::vector<base::Path> widen_owed;  // the folders a run of didOpens added, widened once when the run settles

  bool scanning() const { return indexing == Indexing::Scanning || indexing == Indexing::Rescanning; }
  // A whole scan runs or the start waits for the first: what changes meanwhile is left to a scan.
  bool busy() const { return indexing != Indexing::Idle; }
  // The index is still to change under what an answer would say: a rescan runs or is owed, the start waits, or the
  // open files' neighbourhood is not indexed yet.
  bool index_pending() const {
    return indexing == Indexing::Rescanning || indexing == Indexing::Staging || rescan_wanted || index_partial;
  }
};

// The diagnostics that document notifications owe the editor. A rename applied to many files opens, changes and
// saves each of them, and each of those changes what every open document finds: what they owe is published once for
// the run, when a request or another notification comes or the editor has been quiet for a moment. A document's own
// diagnostics, and all that a run of one document owes, are published as soon as its batch is served.
struct OwedPublications {
  std::vector<std::string> documents;      // published whatever they were last sent
  bool every_document = false;             // every open document, whatever it was last sent
  bool others = false;                     // every open document, where its diagnostics moved
  bool overlays = false;                   // the open documents have not seen what buffers changed in the index
  std::set<std::string, std::less<>> run;  // the documents notified since the editor was last quiet

  bool empty() const { return documents.empty() && !every_document && !others && !overlays; }
};

// How much a run of document notifications costs, counted as it goes.
struct WorkDone {
  std::uint64_t analyses = 0;         // buffers analysed
  std::uint64_t index_updates = 0;    // batches of buffers indexed in place of their files
  std::uint64_t files_reindexed = 0;  // files indexed one by one whose facts had changed, as on a save
  std::uint64_t widenings = 0;        // scans that widened the folder scope
};

// The order in which messages arrived, as far as answers that edit a document need it: each such request and each
// change of a document gets the next number as it is taken from the queue.
struct Arrivals {
  std::uint64_t last = 0;
  std::map<std::string, std::uint64_t, std::less<>> changed;                    // URI -> its newest change
  std::unordered_map<RequestId, std::uint64_t, protocol::RequestIdHash> asked;  // until answered
};

// What serving a batch ends with: go on (false), stop after `exit` (true), or why it failed.
using BatchOutcome = base::Result<bool>;

// What the analysis of a traced request did: its flush of edited buffers and the rebuilt documents.
struct RequestTrace {
  bool armed = false;
  bool recorded = false;
  double flush_wall = 0;  // milliseconds
  std::uint64_t buffers = 0;
  std::uint64_t parses = 0;
  double publish = 0;  // milliseconds
  state::AnalysisTimes rebuild;
};

struct Routed;

class Server {
 public:
  Server(Connection connection, Receiver queue, Handover handover);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // What a reading handler is given: the state as it stands now, and the sink.
  View view();

  // Batches. What is due once a batch is served is published then (`OwedPublications`).
  BatchOutcome process_batch(std::vector<Message> batch);
  base::Result<void> set_aside(std::vector<Message>& out, std::vector<Message> messages, Cancelled& cancelled);
  void notification(Notification notification);
  // The editor's answer to a request of the server.
  void response(const Response& response);
  // Sends the configuration request when the client answers one; its id, which the sink's `pending` now holds.
  std::optional<std::string> request_configuration();

  // Colours.
  // When idle: asks the editor to paint again the documents whose colours the index moved.
  void check_token_staleness();

  // Documents.
  void did_open(const Json& params);
  void did_change(const Json& params);
  void did_save(const Json& params);
  void did_close(const Json& params);
  void sync_document_versions();
  // The text the server holds for the document now, edits not yet analysed included; empty when it holds none.
  std::string_view newest_text(std::string_view uri) const;
  void set_document(std::string uri, std::string text);
  // Analyses the edited buffers and publishes them, and what that changed for the others.
  void flush_dirty();
  // The same, but what it publishes is owed, as a document notification's own publications are.
  void analyse_dirty();
  void analyze_and_publish(const std::string& uri, std::string text);
  // The same, but what it publishes is owed: the document's own diagnostics, and the others' when the index changed.
  void analyze_and_owe(const std::string& uri, std::string text);
  // Publishes what the document notifications owe: at once, or, for a run over several documents, only when
  // `end_document_run` (the editor was quiet), or when something else is served.
  void settle_publications();
  // Whether what document notifications owe follows the answer to a request rather than going before it: in a run over
  // several documents, as a rename applied to many files, an answer waits only for the buffers, the index and what
  // the open documents take from it.
  bool publications_follow_answers() const { return owed.run.size() > 1; }
  void end_document_run();
  // Brings what the open documents take from the index up to date, when buffers indexed since left that owed.
  void refresh_owed_overlays();
  // Publishes again the documents whose port-list grace has run out.
  void release_port_entries();

  // Settings.
  void apply_settings(ClientSettings incoming);
  // A settings push; an empty one from a client that can be asked is answered with a configuration request.
  void configuration_changed(const Json& params);
  // The workspace notifications.
  void watched_files_changed(const Json& params);
  void folders_changed(const Json& params);
  void files_created(const Json& params);
  void files_renamed(const Json& params);
  void files_deleted(const Json& params);
  void republish_all();
  // A client that pulls diagnostics is asked to pull again wherever one that is sent them is sent them again.
  void ask_to_pull();
  void register_watchers();

  // Following the disk for an editor that sends no file events: each open and save owes a look at the times of the
  // index's folders. It is taken after the answers, once nothing waits to be served, in steps between which what
  // arrives is served first; no request waits for it.
  void owe_disk_look();
  bool disk_look_owed() const { return disk_look_for.has_value(); }
  // Takes the look owed; it stops while a message waits or once `until` has come, to go on at the next call. What
  // moved on disk then follows: the files gone or changed are indexed again, the folders that gained files widened
  // over. True once no look is owed.
  bool look_at_disk(std::optional<Clock::time_point> until = std::nullopt);

  // Scans.
  // Scans until no rescan is wanted; the problems of the last scan. The first scan of the series is `first`: the
  // start's, which answers from what it has indexed so far, or a rescan, which requests wait for.
  std::vector<std::string> scan_series(Schedule::Indexing first = Schedule::Indexing::Scanning);
  void answer_what_was_deferred();
  void refresh_code_lenses();
  // Widens the folder scope as opening a document at each file would, and indexes what that adds.
  void reindex_around(std::span<const base::Path> files);
  void recover_writes_met(state::Scan& scan);

  // Everything queued now, behind `first` when given, noted as arrived.
  std::vector<Message> take_queued(std::optional<Message> first = std::nullopt);
  // Notes, in the order they arrived, the requests whose answers edit a document and the changes of documents, so
  // that an answer can tell whether its document changed after it was asked for. Every message taken from the queue
  // passes here once.
  void note_arrivals(std::span<const Message> messages);

  // Whether the index may still change under an answer given now.
  bool unsettled() const { return holds() || !held.empty(); }
  // Raises the revision of the module hierarchy, saturating, and tells a client that watches it.
  std::uint64_t hierarchy_index_changed();

  // What the main loop, the route table's rows and the tests of the scheduler read and set.
  Sink sink;
  state::Workspace workspace;
  ClientSettings settings;
  ClientFlags flags;
  Schedule schedule;
  Colours colours;
  FormatMemo formatting;
  features::lint_project::ProblemLog diagnostics_memo;     // the configuration problems the log has told
  std::vector<std::pair<std::string, std::string>> dirty;  // (URI, newest text) in order of the first edit
  OwedPublications owed;
  WorkDone work;
  Receiver queue;
  Arrivals arrivals;
  // Which take from the queue the disk was last looked at for: every message of a take was sent before the take, so
  // one look after it sees all that changed on disk before any of them. The look owed, when one is, is for the take
  // `disk_look_for`.
  std::uint64_t takes = 0;
  std::optional<std::uint64_t> disk_looked_at;
  std::optional<std::uint64_t> disk_look_for;
  std::vector<Message> aside;
  std::vector<Message> held;
  std::vector<Request> deferred;
  // Each writer is waited for once, and the editor is served while the server waits.
  tarvex_core::Waits waits{tarvex_core::Patience,
                           [this](std::chrono::milliseconds pause) { return serve_while_waiting(pause); }};
  std::uint64_t diagnostics_generation = 0;
  std::uint64_t hierarchy_revision = 0;
  bool verbose = false;

 private:
  // Each cache file that cannot be one, once.
  void say_cache_notes();

  // Batches.
  // A notification whose row changes state, or an answer to the configuration request the server waits for.
  bool owes_a_state_change(const Message& message) const;
  base::Result<bool> answered_ahead(const Message& message, const std::vector<Message>& earlier, Cancelled& cancelled);
  // Answers a deferred request that a "$/cancelRequest" names with the cancellation error.
  base::Result<void> cancel_deferred(const Message& message);
  // A notification in the middle of a batch: the buffer requests behind it that it cannot reach are answered first.
  base::Result<void> handle_notification_in_batch(std::vector<Message>& batch, std::size_t at, Cancelled& cancelled);
  BatchOutcome wait_for_exit();
  BatchOutcome serve_batch(std::vector<Message> batch);
  void settle_batch();
  // With --verbose: what a request's flush and lint work did, as one timing line.
  void arm_request_trace();
  void say_request_trace(const std::string& method, Clock::time_point start);
  // Whether a pending message can change the document of the URI.
  bool can_reach(const Message& message, std::string_view uri) const;
  // Whether a change of the document arrived after the request, before its answer is sent.
  bool changed_since_asked(const RequestId& id, std::string_view uri);
  // Brings every open document up to date and routes the request.
  Routed answer_request(Request request);
  // An answer that cannot be read matches nothing: it is dropped, and the log says why.
  void drop_unreadable(const UnreadableAnswer& answer);

  // Colours.
  // Whether a fresh answer differs from the colours the editor was given for the document.
  bool token_answer_stale(const std::string& uri, const state::Document& document) const;

  // Documents.
  void record_document_version(const std::string& uri, std::int32_t version);
  void mark_dirty(std::string uri, std::string text);
  // Installs the new text and, while other documents are open, indexes the buffer in place of its file; true when
  // the index changed, so that the other open documents are due to be published again.
  bool analyze(const std::string& uri, std::string text);
  // Installs the new text, analysed, without indexing it.
  void analyse_buffer(const std::string& uri, std::string text);
  // What follows a buffer's analysis, made here or beside others.
  void buffer_analysed(const std::string& uri);
  // Installs a document analysed already, as `set_document` does with the one it makes.
  void install_analysed(std::string uri, state::Document document);
  // Indexes the buffers of the open documents in place of their files, as one batch; true when the index changed.
  // With `documents_before` one, the document that was open alone until then joins them.
  bool index_open_buffers(std::span<const std::string> uris, std::size_t documents_before);
  // Whether a document opened within a run of document notifications waits for the run's next flush to be analysed,
  // as an edit does; notes its directory as opened.
  bool analysis_waits(const std::string& uri, const std::vector<base::Path>& scope_before);
  // Widens the scope to the folders that a run's documents opened, once for the run.
  void widen_owed();
  void publish_timed(const std::string& uri);
  // Publishes a document that no workspace folder holds before the widening it brings, which no workspace folder
  // bounds; the widening sends it again only if its findings moved. One inside a folder waits for the widening.
  void publish_ahead_of_widening(const std::string& uri);
  // What a document notification owes: its document's diagnostics; after the buffer changed the index, those of every
  // other open document whose diagnostics moved; after a save, those of every open document.
  void owe_publication(const std::string& uri);
  void owe_others();
  void owe_every_document();

  // Settings.
  // Reads the settings of an object whose member `tarvex` holds them, and applies them.
  void apply_client_settings(const Json& payload);
  void reindex_watched(std::vector<base::Path> changed, std::span<const base::Path> appeared_or_vanished);
  // The files and folders named under `keys` of each entry of `files`, after the editor created, renamed or
  // deleted them: the index is built again when one is in its scope.
  void file_operation_done(const Json& params, std::initializer_list<const char*> keys);
  // Rebuilds the open documents that a new large-file threshold moves onto or off the fast path.
  void reclassify_large_buffers(bool scope_changed);

  // Scans.
  std::optional<std::string> begin_indexing();
  void end_indexing(const std::optional<std::string>& token, std::uint64_t skipped, std::uint64_t cached);
  // The scope problems of the scan; none when it was dropped because the server must stop.
  // A scan that runs out of memory leaves the index short, and says so in what it returns.
  std::vector<std::string> scan_once();
  std::vector<std::string> scan_and_index(const std::optional<std::string>& token);
  // After a scan or a widening ran out of memory: the index is short; the problem to report.
  std::vector<std::string> keep_short_index(const std::optional<std::string>& token);
  std::vector<std::string> widen_and_index(const std::optional<std::string>& token, const std::vector<base::Path>& dirs,
                                           Clock::time_point start, double since_start);
  // Serves what arrived, and what waited for the open files' neighbourhood, publishing what the scan indexed so far
  // when that is due; true when the server must stop.
  bool serve_between_steps(state::Scan& scan);
  // A pause of a wait for another program's write, spent serving the editor; false once the server must stop.
  bool serve_while_waiting(std::chrono::milliseconds pause);
  // The three lines of the last traced scan, once; `since_start` is when the scan began, from the server's start.
  void say_scan_trace(double since_start);
  void reindex();
  // Indexes the directories that opening a document added to the folder scope.
  void reindex_widened(std::vector<base::Path> dirs);
  // False when the file is none of the project's, so that only a whole rescan can tell.
  bool reindex_one(const base::Path& path);
  // The folder of a document opened on a file the index lacks, which is the project's from its opening on.
  std::optional<base::Path> unindexed_folder(std::string_view opened);

  // Diagnostics.
  void publish(std::string_view uri);
  enum class Resend : std::uint8_t { Always, IfChanged };
  // `list` is the array that `diagnostics_of` writes. `IfChanged` sends nothing when an open document was last sent
  // the same diagnostics.
  void send_diagnostics(std::string_view uri, Json list, Resend resend = Resend::Always);
  // Publishes the document's diagnostics only when they differ from what it was last sent.
  void publish_if_changed(std::string_view uri);

  // True when nothing is being scanned, staged, set aside or held.
  bool index_is_complete() const;
  // Whether the server holds messages: a scan, the start-up wait, a widening or messages set aside.
  bool holds() const { return schedule.busy() || schedule.widening == Schedule::Widening::Indexing || !aside.empty(); }

  RequestTrace request_trace;
  // The reader's side: the queue thread forwards from it; the wait for `exit` reads from it.
  Receiver from_client;
  // Where the server drops large messages it is done with, so that freeing them never delays an answer.
  std::optional<Sender> disposal;
  // For each open document, a hash of the diagnostics it was last sent.
  std::map<std::string, std::size_t, std::less<>> last_sent;
  // The documents published ahead of a widening that has not republished yet.
  std::set<std::string, std::less<>> published_ahead;
  std::vector<std::string> settings_problems;
  std::optional<std::string> watcher_registration;
  std::map<std::string, std::int32_t, std::less<>> versions;
  std::optional<std::string> configuration_request;
  Clock::time_point started;
  std::uint64_t outer_state_changes = 0;
  std::uint32_t watcher_registrations = 0;
  std::uint32_t progress_counter = 0;
};

// What the workspace state reads of the client settings.
state::IndexSettings index_settings(const ClientSettings& settings);

// Milliseconds with two decimals and " ms", as every timing line writes a duration.
std::string milliseconds_since(Clock::time_point start);

using protocol::cancelled_in;
using protocol::cancelled_response;
// A read-only request that one document's buffer may answer ahead of the queue.
bool is_buffer_request(const Message& message);
// The URI of `params.textDocument.uri` when it is a text that parses as a URI.
std::optional<std::string> document_uri(const Json& params);

}  // namespace tarvex_server::server
