#include "tarvex_server/handlers/rename.hpp"

#include <map>
#include <vector>

#include <fmt/format.h>

#include "tarvex_core/roots.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/rename.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/state/file_ops.hpp"
#include "tarvex_server/state/unindexed.hpp"
#include "vlog_refactor/rename/checks.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Failure;
using server::Json;
using server::Outcome;
using server::View;

std::uint32_t caret_of(const state::Document& document, const protocol::Position& position) {
  const protocol::Positions positions(document.text(), document.line_index);
  return features::caret::symbol_offset(document.text(), positions.offset(position.line, position.character));
}

void say_trace(const View& view, const std::string& line) {
  if (view.verbose) view.sink.timing(fmt::format("rename trace {}", line));
}

const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

// The folder scope indexes only the neighbourhood of the open documents, so a name other files can use may be
// spelled in workspace files the index has never seen: those are taken into the index first, so that the rename
// covers them and its checks prove them. One that cannot be taken in refuses the rename. True when the index grew.
base::Result<bool> take_in_spellers(const View& view, server::Widen widen, const state::Document& document,
                                    std::uint32_t offset) {
  if (!features::rename::other_files_can_use(document, offset)) return false;
  const std::optional<std::string> name = vlog_refactor::rename::rename_name_at(document.semantics, offset);
  if (!name) return false;
  const state::Unindexed found = state::unindexed_spellers(view.workspace, *name);
  if (view.verbose) {
    view.sink.timing(fmt::format("rename search: {} file{} outside the index read in {:.1f}ms, {} spell `{}`",
                                 found.searched, plural(found.searched), found.search_ms, found.spellers.size(),
                                 *name));
  }
  if (found.spellers.empty()) return false;
  const std::size_t before = view.workspace.index().path_count();
  widen(found.spellers);
  for (const base::Path& path : found.spellers) {
    if (!view.workspace.index_file_id(path)) {
      return base::fail(fmt::format(
          "`{}` is also spelled in {}, which tarvex could not take into its index, so a rename here would only be "
          "half a rename.",
          *name, path.display()));
    }
  }
  const std::size_t after = view.workspace.index().path_count();
  const std::size_t added = after > before ? after - before : 0;
  view.sink.log(3, fmt::format("tarvex: {} file{} outside the index spell `{}`; indexed {} more file{} to rename it "
                               "there too",
                               found.spellers.size(), plural(found.spellers.size()), *name, added, plural(added)));
  return true;
}

// The index leaves out a file larger than its cap, so no rung of the rename's selection reaches it: one that spells
// the name would be left naming what no longer exists.
base::Result<void> none_left_out(const View& view, const state::Document& document, std::uint32_t offset) {
  const std::optional<std::string> name = vlog_refactor::rename::rename_name_at(document.semantics, offset);
  if (!name) return {};
  const std::vector<tarvex_project::SetAside> left_out = state::left_out_for_size(view.workspace);
  const std::string_view words[] = {*name};
  const std::optional<tarvex_project::Mention> mention = tarvex_project::first_mention(left_out, words);
  if (!mention) return {};
  return base::fail(fmt::format(
      "`{}` is also spelled in {}, which tarvex leaves out of its index as {}, so a rename here would only be half a "
      "rename.",
      mention->word, tarvex_core::relative_among(view.workspace.roots, mention->file->path), mention->file->reason));
}

}  // namespace

Outcome prepare_rename(const state::Workspace& workspace, const PositionParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  base::Result<features::rename::Prepared> prepared =
      features::rename::prepare(workspace, *document, caret_of(*document, params.position));
  if (!prepared) return base::fail(Failure::refused(std::move(prepared).error()));
  const protocol::Positions positions(document->text(), document->line_index);
  return protocol::encode(protocol::PrepareRenameResult{
      .range = protocol::to_protocol(positions.range(prepared->start, prepared->end)),
      .placeholder = prepared->placeholder,
  });
}

Outcome rename(const View& view, server::Widen widen, const RenameParams& params) {
  const state::Document* document = view.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const std::uint32_t offset = caret_of(*document, params.position);
  if (!document->path) return base::fail(Failure::refused("tarvex can only rename inside a saved file."));
  // The uses that the index lacks would keep the old name.
  if (view.index_short) {
    return base::fail(Failure::refused(
        "tarvex ran out of memory indexing the workspace, so a rename now could miss uses of the name; save a file to "
        "index it again."));
  }
  const base::Path path = view.workspace.index_path_for(*document->path);
  if (base::Result<void> checked = features::rename::preflight(view.workspace, *document, offset, params.new_name);
      !checked) {
    say_trace(view, features::rename::selection_line({}) + " " + vlog_refactor::trace::RenameTrace{}.line() +
                        " preflight=true");
    return base::fail(Failure::refused(std::move(checked).error()));
  }
  base::Result<bool> widened = take_in_spellers(view, widen, *document, offset);
  if (!widened) return base::fail(Failure::refused(std::move(widened).error()));
  if (*widened) {
    // The widening re-resolved the open documents, and may have indexed another declaration of the name.
    document = view.workspace.document(params.text_document.uri.text());
    if (!document) return Json();
    if (base::Result<void> checked = features::rename::preflight(view.workspace, *document, offset, params.new_name);
        !checked) {
      return base::fail(Failure::refused(std::move(checked).error()));
    }
  }
  if (base::Result<void> whole = none_left_out(view, *document, offset); !whole) {
    return base::fail(Failure::refused(std::move(whole).error()));
  }
  features::rename::Renamed renamed =
      features::rename::rename_at(view.workspace, *document, path, offset, params.new_name);
  say_trace(view, features::rename::selection_line(renamed.selection) + " " + renamed.trace.line());
  if (!renamed.edit) return base::fail(Failure::refused(std::move(renamed.edit).error()));
  base::Result<features::WorkspaceEdit> encoded =
      features::encode_edit(view.workspace, renamed.edit->edits, renamed.sources, view.flags.document_changes);
  if (!encoded) return base::fail(Failure::refused(std::move(encoded).error()));
  report_rename_warnings(view, renamed.edit->warnings);
  return workspace_edit_json(*encoded);
}

Outcome will_rename_files(const View& view, const RenameFilesParams& params) {
  std::vector<state::file_ops::FileRename> renames;
  for (const FileRenameParam& file : params.files) renames.push_back({file.old_uri, file.new_uri});
  const state::file_ops::RenameEdits edits = state::file_ops::will_rename(view.workspace, renames);
  view.sink.report_scope(edits.warnings);
  if (edits.changes.empty()) return Json();
  std::map<std::string, std::vector<protocol::TextEdit>, std::less<>> changes;
  for (const auto& [uri, list] : edits.changes) {
    std::vector<protocol::TextEdit>& out = changes[uri];
    for (const auto& edit : list)
      out.push_back({.range = protocol::range(edit.start, edit.end), .new_text = edit.new_text});
  }
  return protocol::encode(protocol::WorkspaceEdit{.changes = std::move(changes)});
}

}  // namespace tarvex_server::handlers
