// Keeping the server's view of every buffer in step with the editor's document notifications.
#include <algorithm>
#include <iterator>
#include <new>
#include <span>

#include <fmt/format.h>

#include "base/pool.hpp"
#include "base/text.hpp"
#include "tarvex_server/features/signature.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/server.hpp"
#include "tarvex_server/server/sync.hpp"
#include "tarvex_server/state/incremental.hpp"
#include "tarvex_server/state/watched.hpp"

namespace tarvex_server::server {
namespace {

using DirtyEntry = std::pair<std::string, std::string>;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_parser::Utf16Position;

// The one-character symbol a token is, or 0.
char symbol_of(const Token& token) {
  const std::string_view text = vlog_parser::spelling(token.sym());
  return token.is(TokenKind::Symbol) && text.size() == 1 ? text[0] : '\0';
}

// Whether, from the token after `open`, the list holds a named connection before it closes or a statement ends.
bool holds_a_named_connection(const vlog_parser::TokenList& tokens, std::size_t open) {
  if (open + 1 >= tokens.size() || tokens[open + 1].is(TokenKind::Eof)) return false;
  std::uint32_t depth = 0;
  switch (symbol_of(tokens[open + 1])) {
    case ')':
    case ']':
    case ';':
    case '}':
      return false;
    case '(':
    case '[':
    case '{':
      depth = 1;
      break;
    case '.':
      return true;
    default:
      break;
  }
  for (std::size_t at = open + 2; at + 1 < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.is(TokenKind::Eof)) return false;
    switch (symbol_of(token)) {
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        if (depth == 0) return false;
        --depth;
        break;
      case ';':
        return false;
      case '.': {
        const Token& before = tokens[at - 1];
        if (tokens.breaks_line(before, token)) return true;
        if (depth == 0 && (symbol_of(before) == ',' || before.is(TokenKind::Attribute))) return true;
        break;
      }
      default:
        break;
    }
  }
  return false;
}

// The bounds of the named-connection entry that the edit at `at` lies in, when it lies in one of an instance's.
std::optional<std::pair<std::uint32_t, std::uint32_t>> port_entry(const state::Document& document, std::uint32_t at) {
  const vlog_parser::TokenList& tokens = document.tokens;
  const std::optional<features::signature::EnclosingList> list = features::signature::enclosing_list(tokens, at);
  if (!list) return std::nullopt;
  const std::size_t open = list->open;
  const auto caret = static_cast<std::size_t>(
      std::ranges::partition_point(tokens, [&](const Token& token) { return token.start() < at; }) - tokens.begin());
  if (caret < open + 1) return std::nullopt;
  for (std::size_t between = open + 1; between < caret; ++between) {
    if (symbol_of(tokens[between]) == ';') return std::nullopt;
  }
  if (!holds_a_named_connection(document.tokens, open)) return std::nullopt;
  if (state::port_grace::in_a_declaration_header(std::span(tokens.tokens.data(), open))) return std::nullopt;
  const state::port_grace::EntryStart start = state::port_grace::entry_start(document.tokens, open, caret);
  const std::uint32_t end = state::port_grace::entry_end(document.tokens, caret, start.depth, at);
  return std::pair{start.start, std::max(start.start, end)};
}

std::optional<std::string> text_member(const Json& value, std::string_view key) {
  const Json* found = json::member(value, key);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::int32_t> int32_member(const Json& value, std::string_view key) {
  const Json* found = json::member(value, key);
  if (!found || !found->is_number_integer()) return std::nullopt;
  const auto number = found->get<std::int64_t>();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

std::optional<std::uint32_t> uint32_member(const Json& value, std::string_view key) {
  const Json* found = json::member(value, key);
  if (!found || !found->is_number_integer()) return std::nullopt;
  const auto number = found->get<std::int64_t>();
  if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

std::optional<Utf16Position> position_of(const Json& value) {
  const auto line = uint32_member(value, "line");
  const auto character = uint32_member(value, "character");
  if (!line || !character) return std::nullopt;
  return Utf16Position{*line, *character};
}

std::optional<std::string> text_document_uri(const Json& params) {
  const Json* document = json::member(params, "textDocument");
  return document ? text_member(*document, "uri") : std::nullopt;
}

struct OpenParams {
  std::string uri;
  std::string text;
  std::int32_t version;
};

std::optional<OpenParams> decode_open(const Json& params) {
  const Json* item = json::member(params, "textDocument");
  if (!item) return std::nullopt;
  auto uri = text_member(*item, "uri");
  auto text = text_member(*item, "text");
  const auto version = int32_member(*item, "version");
  if (!uri || !text || !version || !text_member(*item, "languageId")) return std::nullopt;
  return OpenParams{std::move(*uri), std::move(*text), *version};
}

struct ChangeParams {
  std::string uri;
  std::int32_t version;
  std::vector<ContentChange> changes;
};

std::optional<ChangeParams> decode_change(const Json& params) {
  const Json* item = json::member(params, "textDocument");
  const Json* changes = json::member(params, "contentChanges");
  if (!item || !changes || !changes->is_array()) return std::nullopt;
  auto uri = text_member(*item, "uri");
  const auto version = int32_member(*item, "version");
  if (!uri || !version) return std::nullopt;
  ChangeParams decoded{std::move(*uri), *version, {}};
  for (const Json& change : *changes) {
    auto text = text_member(change, "text");
    if (!text) return std::nullopt;
    ContentChange content{std::nullopt, std::move(*text)};
    if (const Json* range = json::member(change, "range"); range && !range->is_null()) {
      const Json* start = json::member(*range, "start");
      const Json* end = json::member(*range, "end");
      const auto from = start ? position_of(*start) : std::nullopt;
      const auto to = end ? position_of(*end) : std::nullopt;
      if (!from || !to) return std::nullopt;
      content.range = protocol::Utf16Range{*from, *to};
    }
    decoded.changes.push_back(std::move(content));
  }
  return decoded;
}

// The analyses of the buffers, in their order, made side by side on the pool: each is a function of the buffer's path
// and text and of the index, which nothing changes meanwhile, so the documents are those one thread would make. None
// for a buffer on the large-file path, and none at all when one analysis failed: the caller analyses those one by
// one, and meets the failure where it always did.
std::vector<std::optional<state::Document>> analysed_apart(state::Workspace& workspace,
                                                           std::span<const DirtyEntry> entries) {
  std::vector<std::optional<state::Document>> made(entries.size());
  if (entries.size() < 2) return made;
  const state::WorkspaceIndex& index = workspace.index();
  try {
    base::for_each(&workspace.scan_pool(), entries.size(), [&](std::size_t at) {
      const auto& [uri, text] = entries[at];
      if (workspace.settings.is_large(text.size())) return;
      state::Document document = state::Document::analysed(protocol::uri::uri_to_path(uri), text, index);
      // The digest that the index takes next is made beside the analysis too.
      if (document.path) (void)document.facts(*document.path);
      made[at].emplace(std::move(document));
    });
  } catch (...) {
    return std::vector<std::optional<state::Document>>(entries.size());
  }
  return made;
}

}  // namespace

void Server::record_document_version(const std::string& uri, std::int32_t version) {
  versions.insert_or_assign(uri, version);
  if (state::Document* document = workspace.document(uri)) document->version = version;
}

void Server::sync_document_versions() {
  for (const auto& [uri, version] : versions) {
    if (state::Document* document = workspace.document(uri)) document->version = version;
  }
}

void Server::mark_dirty(std::string uri, std::string text) {
  const auto found = std::ranges::find(dirty, uri, &DirtyEntry::first);
  if (found != dirty.end()) {
    found->second = std::move(text);
  } else {
    dirty.emplace_back(std::move(uri), std::move(text));
  }
}

void Server::set_document(std::string uri, std::string text) {
  std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
  const bool large = workspace.settings.is_large(text.size());
  state::Document document = large ? state::Document::large_file(path, std::move(text))
                                   : state::Document::analysed(path, std::move(text), workspace.index(),
                                                               request_trace.armed ? &request_trace.rebuild : nullptr);
  if (request_trace.armed && !large) {
    ++request_trace.parses;
    request_trace.recorded = true;
  }
  install_analysed(std::move(uri), std::move(document));
}

void Server::install_analysed(std::string uri, state::Document document) {
  formatting.config_warned.erase(uri);
  const state::Document* before = workspace.document(uri);
  const bool was_large = before && before->large;
  const bool large = document.large;
  const std::size_t length = document.text().size();
  const std::optional<base::Path> path = document.path;
  workspace.install_document(uri, std::move(document));
  ++diagnostics_generation;
  if (large && !was_large) {
    sink.log(3,
             fmt::format("tarvex: large-file fast path: {} ({} bytes) — syntax highlighting only, nothing is parsed or "
                         "indexed",
                         base::echoed(path ? path->display() : uri), length));
  }
}

void Server::flush_dirty() {
  analyse_dirty();
  settle_publications();
}

void Server::analyse_dirty() {
  if (dirty.empty()) return;
  const Clock::time_point start = Clock::now();
  std::vector<DirtyEntry> taken = std::exchange(dirty, {});
  const std::size_t documents_before = workspace.documents().size();
  // A traced request times each stage of each analysis, which only one thread at a time can do.
  std::vector<std::optional<state::Document>> made = request_trace.armed
                                                         ? std::vector<std::optional<state::Document>>(taken.size())
                                                         : analysed_apart(workspace, taken);
  std::vector<std::string> analysed;
  for (auto entry = taken.begin(); entry != taken.end(); ++entry) {
    try {
      if (std::optional<state::Document>& document = made[static_cast<std::size_t>(entry - taken.begin())]) {
        install_analysed(entry->first, *std::move(document));
        buffer_analysed(entry->first);
      } else {
        analyse_buffer(entry->first, std::move(entry->second));
      }
      analysed.push_back(entry->first);
    } catch (const std::bad_alloc&) {
      // The buffers after the one that ran out of memory wait for the next flush.
      dirty.assign(std::make_move_iterator(std::next(entry)), std::make_move_iterator(taken.end()));
      if (index_open_buffers(analysed, documents_before)) owe_others();
      throw;
    }
  }
  // Every buffer is indexed, in one batch, before any is published, since each may change what the others find.
  const bool index_changed = index_open_buffers(analysed, documents_before);
  for (const std::string& uri : analysed) owe_publication(uri);
  if (index_changed) owe_others();
  if (request_trace.armed) {
    request_trace.flush_wall += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    request_trace.buffers += taken.size();
    request_trace.recorded = true;
  }
  if (verbose) {
    sink.timing(fmt::format("flush of {} dirty buffer{} took {}", taken.size(), taken.size() == 1 ? "" : "s",
                            milliseconds_since(start)));
  }
}

void Server::analyze_and_publish(const std::string& uri, std::string text) {
  analyze_and_owe(uri, std::move(text));
  settle_publications();
}

void Server::analyze_and_owe(const std::string& uri, std::string text) {
  const bool index_changed = analyze(uri, std::move(text));
  owe_publication(uri);
  if (index_changed) owe_others();
}

bool Server::analyze(const std::string& uri, std::string text) {
  analyse_buffer(uri, std::move(text));
  // Only the other documents' findings need the buffer in the index; a lone document's own come from its analysis.
  return workspace.documents().size() > 1 && index_open_buffers(std::span(&uri, 1), workspace.documents().size());
}

void Server::analyse_buffer(const std::string& uri, std::string text) {
  set_document(uri, std::move(text));
  buffer_analysed(uri);
}

void Server::buffer_analysed(const std::string& uri) {
  ++work.analyses;
  const state::Document* document = workspace.document(uri);
  if (state::port_grace::LastEdit* edit = workspace.port_grace.find(uri); edit && !edit->entry) {
    edit->entry = document ? port_entry(*document, edit->at) : std::nullopt;
    if (!edit->entry) workspace.port_grace.forget(uri);
  }
}

bool Server::index_open_buffers(std::span<const std::string> uris, std::size_t documents_before) {
  // Only the other documents' findings need a buffer in the index; a lone document's own come from its analysis.
  if (workspace.documents().size() <= 1) return false;
  // A scan takes the buffers itself; saving or closing puts the file's own text back.
  if (schedule.busy()) return false;
  std::vector<base::Path> paths;
  const auto take = [&](const std::string& uri) {
    const state::Document* document = workspace.document(uri);
    if (document && document->path && !document->large) paths.push_back(*document->path);
  };
  for (const std::string& uri : uris) take(uri);
  // The document that was alone was left out of the index until another joined it.
  if (documents_before == 1) {
    for (const std::string& other : workspace.open_uris()) {
      if (std::ranges::find(uris, other) == uris.end()) take(other);
    }
  }
  if (paths.empty()) return false;
  ++work.index_updates;
  if (state::index_buffers(workspace, paths, state::Overlays::Later) != state::Update::Changed) return false;
  owed.overlays = true;
  return true;
}

void Server::publish_timed(const std::string& uri) {
  const Clock::time_point start = Clock::now();
  publish(uri);
  if (request_trace.armed)
    request_trace.publish += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Server::publish_ahead_of_widening(const std::string& uri) {
  const std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
  if (!path || state::deepest_root(workspace.roots, *path)) return;
  publish_timed(uri);
  published_ahead.insert(uri);
}

void Server::owe_publication(const std::string& uri) {
  owed.run.insert(uri);
  if (std::ranges::find(owed.documents, uri) == owed.documents.end()) owed.documents.push_back(uri);
}

void Server::owe_others() {
  ++diagnostics_generation;
  owed.others = true;
}

void Server::owe_every_document() {
  ++diagnostics_generation;
  owed.every_document = true;
}

void Server::refresh_owed_overlays() {
  if (std::exchange(owed.overlays, false)) state::refresh_overlays(workspace);
}

void Server::settle_publications() {
  widen_owed();
  state::refresh_owed_names(workspace);
  if (owed.empty()) return;
  refresh_owed_overlays();
  const OwedPublications due = std::exchange(owed, {.run = std::move(owed.run)});
  // What changed the documents' own findings the client pulls for them itself; not what may move the others'.
  bool others = false;
  for (const std::string& uri : workspace.open_uris()) {
    // One still waiting for its analysis is published when it gets it.
    if (std::ranges::find(dirty, uri, &DirtyEntry::first) != dirty.end()) continue;
    const bool own = std::ranges::find(due.documents, uri) != due.documents.end();
    if (due.every_document || own) {
      publish_timed(uri);
    } else if (due.others) {
      publish_if_changed(uri);
    }
    others |= !own && (due.every_document || due.others);
  }
  if (others) ask_to_pull();
}

void Server::settle_batch() {
  if (owed.run.size() <= 1) return settle_publications();
  // In a run over several documents each shows its own diagnostics at once, as the editor sends it; what they change
  // for all the others waits for the end of the run. While more of the editor's messages wait, the run goes on, and
  // its own publications wait with the rest for the next answer or the end of the run, so that each document is
  // published once for it.
  if (queue.waiting()) return;
  for (const std::string& uri : std::exchange(owed.documents, {})) {
    state::Document* document = workspace.document(uri);
    if (!document || std::ranges::find(dirty, uri, &DirtyEntry::first) != dirty.end()) continue;
    if (owed.overlays) document->refresh_overlay(workspace.index());
    publish_timed(uri);
  }
}

void Server::end_document_run() {
  settle_publications();
  owed.run.clear();
}

void Server::release_port_entries() {
  const std::vector<std::string> released = workspace.port_grace.take_due(Clock::now());
  if (released.empty()) return;
  refresh_owed_overlays();
  ++diagnostics_generation;
  for (const std::string& uri : released) publish(uri);
  ask_to_pull();
}

void Server::did_open(const Json& params) {
  std::optional<OpenParams> open = decode_open(params);
  if (!open) return;
  const std::vector<base::Path> before = workspace.scope_dirs();
  workspace.port_grace.forget(open->uri);
  if (analysis_waits(open->uri, before)) {
    // Within a run of document notifications nothing reads the document before the run's next flush, and a rename
    // applied by the editor changes it right after: it is analysed and indexed once, with its newest text.
    record_document_version(open->uri, open->version);
    owed.run.insert(open->uri);
    owe_disk_look();
    // A document that widens the scope is indexed with what the widening adds.
    if (workspace.scope_dirs() == before) {
      if (std::optional<base::Path> folder = unindexed_folder(open->uri)) schedule.widen_owed.push_back(*folder);
    }
    mark_dirty(std::move(open->uri), std::move(open->text));
    return;
  }
  analyse_dirty();
  sync_document_versions();
  const std::size_t documents_before = workspace.documents().size();
  analyse_buffer(open->uri, std::move(open->text));
  const bool index_changed = index_open_buffers(std::span(&open->uri, 1), documents_before);
  record_document_version(open->uri, open->version);
  if (schedule.scanning()) schedule.index_partial = schedule.opened_mid_scan = true;
  owe_disk_look();
  const std::vector<base::Path> after = workspace.scope_dirs();
  if (after == before) {
    owe_publication(open->uri);
    if (index_changed) owe_others();
  } else {
    publish_ahead_of_widening(open->uri);
    const auto kept = [&](const base::Path& dir) { return std::ranges::find(after, dir) != after.end(); };
    if (!std::ranges::all_of(before, kept)) {
      reindex();
      return;
    }
    std::vector<base::Path> added;
    for (const base::Path& dir : after) {
      if (std::ranges::find(before, dir) == before.end()) added.push_back(dir);
    }
    reindex_widened(std::move(added));
  }
  if (after != before) return;
  if (std::optional<base::Path> folder = unindexed_folder(open->uri)) reindex_widened({*std::move(folder)});
}

std::optional<base::Path> Server::unindexed_folder(std::string_view opened) {
  const std::optional<base::Path> path = protocol::uri::uri_to_path(opened);
  // A file made since the index was, in a folder the index covers.
  if (!path || schedule.busy() || workspace.index_file_id(*path) ||
      !state::watched::scope_could_take(workspace, *path)) {
    return std::nullopt;
  }
  return path->parent();
}

bool Server::analysis_waits(const std::string& uri, const std::vector<base::Path>& scope_before) {
  if (owed.run.empty() || schedule.busy()) return false;
  const std::optional<base::Path> path = protocol::uri::uri_to_path(uri);
  if (!path) return false;
  workspace.note_opened(*path);
  const std::vector<base::Path> after = workspace.scope_dirs();
  if (after == scope_before) return true;
  const auto kept = [&](const base::Path& dir) { return std::ranges::find(after, dir) != after.end(); };
  // A scope that lost a folder is built again at once.
  if (!std::ranges::all_of(scope_before, kept)) return false;
  // The folders that a run opens are widened once, when what the run owes is published, with the buffers analysed.
  for (const base::Path& dir : after) {
    if (std::ranges::find(scope_before, dir) == scope_before.end()) schedule.widen_owed.push_back(dir);
  }
  return true;
}

void Server::widen_owed() {
  if (schedule.widen_owed.empty()) return;
  analyse_dirty();
  sync_document_versions();
  for (const std::string& uri : owed.documents) publish_ahead_of_widening(uri);
  reindex_widened(std::exchange(schedule.widen_owed, {}));
}

std::string_view Server::newest_text(std::string_view uri) const {
  const auto pending_edit = std::ranges::find(dirty, uri, &DirtyEntry::first);
  if (pending_edit != dirty.end()) return pending_edit->second;
  const state::Document* document = workspace.document(uri);
  return document ? document->text() : std::string_view();
}

// The text waits in `dirty` until a request or another notification needs it analysed.
void Server::did_change(const Json& params) {
  std::optional<ChangeParams> change = decode_change(params);
  if (!change) return;
  record_document_version(change->uri, change->version);
  owed.run.insert(change->uri);
  if (change->changes.empty()) return;
  Applied applied = apply_changes_at(newest_text(change->uri), change->changes);
  workspace.port_grace.edited(change->uri, applied.end_of_last_edit, Clock::now());
  mark_dirty(std::move(change->uri), std::move(applied.text));
}

void Server::did_save(const Json& params) {
  const Json* item = json::member(params, "textDocument");
  auto uri = text_document_uri(params);
  if (!item || !uri) return;
  owed.run.insert(*uri);
  // Saving ends the grace: what is held back appears at once.
  bool republish = workspace.port_grace.find(*uri) != nullptr;
  workspace.port_grace.forget(*uri);
  if (auto text = text_member(params, "text")) {
    const state::Document* document = workspace.document(*uri);
    if (!document || document->text() != *text) {
      set_document(*uri, std::move(*text));
      sync_document_versions();
      republish = true;
    }
  }
  if (republish) owe_publication(*uri);
  const std::optional<base::Path> path = protocol::uri::uri_to_path(*uri);
  if (!path || !reindex_one(*path)) reindex();
  owe_disk_look();
}

// A closed document's own edits still waiting are dropped; the others' are analysed once it is gone.
void Server::did_close(const Json& params) {
  auto uri = text_document_uri(params);
  if (!uri) return;
  std::erase_if(dirty, [&](const DirtyEntry& entry) { return entry.first == *uri; });
  versions.erase(*uri);
  formatting.config_warned.erase(*uri);
  workspace.port_grace.forget(*uri);
  colours.forget(*uri);
  const state::Document* document = workspace.document(*uri);
  const std::optional<base::Path> path = document ? document->path : std::nullopt;
  const bool affects = schedule.scanning() && state::closing_affects_running_scan(workspace, *uri);
  const bool busy = schedule.busy();
  workspace.close_document(*uri);
  const bool changed = path && !busy && state::hand_back(workspace, *uri, *path) == state::Update::Changed;
  // The buffers waiting for their analysis are published with it, after the index changed.
  analyse_dirty();
  sync_document_versions();
  if (affects) {
    schedule.rescan_wanted = true;
  } else if (changed) {
    refresh_code_lenses();
    hierarchy_index_changed();
    owe_others();
  }
  send_diagnostics(*uri, json::canonical("[]"));
}

}  // namespace tarvex_server::server
