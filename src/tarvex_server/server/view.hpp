// What a handler is given instead of the server: a snapshot of what it may read, taken when the request is answered,
// and the sink for what it says besides its answer and the requests it sends. Nothing else in it can change the
// server's state; a handler that keeps a result is given that one cache beside it, and one that must index more
// files before it answers is given the one way to do that.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/features/lint_project.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/settings.hpp"
#include "tarvex_server/server/sink.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::server {

// What the editor declared in its `initialize` request; false wherever it said nothing.
struct ClientFlags {
  bool snippet_support = false;
  bool watch_registration = false;
  bool apply_edit = false;
  bool pull_diagnostics = false;
  bool work_done_progress = false;
  bool code_lens_refresh = false;
  bool diagnostic_refresh = false;
  bool show_document = false;
  bool configuration = false;
  bool token_server_cancel = false;
  bool semantic_tokens_refresh = false;
  bool hierarchy_view = false;
  bool resolve_edit = false;
  bool document_changes = false;
  bool create_files = false;
  bool item_defaults = false;

  friend bool operator==(const ClientFlags&, const ClientFlags&) = default;
};

struct View {
  const state::Workspace& workspace;
  const ClientSettings& settings;
  const ClientFlags& flags;
  Sink& sink;
  std::uint64_t hierarchy_revision = 0;
  std::uint64_t diagnostics_generation = 0;
  bool index_complete = false;  // nothing is being scanned, staged, set aside or held
  bool unsettled = false;       // the index may still change under an answer given now
  bool index_short = false;     // the last scan ran out of memory before the index was whole
  bool verbose = false;
};

// Widens the folder scope as opening a document at each file would, and indexes what that adds. The view's
// workspace then holds what was indexed; its other values stay those from before.
using Widen = base::FunctionRef<void(std::span<const base::Path> files)>;

// A workspace edit of a command: sent to the editor when it applies edits (the result is then null), else the result
// itself.
Outcome deliver(const View& view, const std::string& label, Json edit);

// The diagnostics of an open document as one array written ahead, none for a document not open. The configuration
// problems of its lint run that the log has not told yet are logged.
Json diagnostics_of(const View& view, features::lint_project::ProblemLog& said, std::string_view uri);

// What the lint runs read of the client settings.
features::lint::ClientLint client_lint(const ClientSettings& settings);

}  // namespace tarvex_server::server
