#include "tarvex_server/handlers/rename.hpp"

#include <map>
#include <vector>

#include <fmt/format.h>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/rename.hpp"
#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/server/positions.hpp"
#include "tarvex_server/state/file_ops.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Failure;
using server::Json;
using server::Outcome;
using server::Server;

std::uint32_t caret_of(const state::Document& document, const protocol::Position& position) {
  const server::Positions positions(document.text(), document.line_index);
  return features::caret::symbol_offset(document.text(), positions.offset(position.line, position.character));
}

void say_trace(Server& server, const std::string& line) {
  if (server.verbose) server.sink.timing(fmt::format("rename trace {}", line));
}

}  // namespace

base::Result<RenameParams> RenameParams::decode(const Json& params) {
  return protocol::codec::read<RenameParams>(params);
}

base::Result<RenameFilesParams> RenameFilesParams::decode(const Json& params) {
  return protocol::codec::read<RenameFilesParams>(params);
}

Outcome prepare_rename(const state::Workspace& workspace, const PositionParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  base::Result<features::rename::Prepared> prepared =
      features::rename::prepare(workspace, *document, caret_of(*document, params.position));
  if (!prepared) return base::fail(Failure::refused(std::move(prepared).error()));
  const server::Positions positions(document->text(), document->line_index);
  return protocol::encode(protocol::PrepareRenameResult{
      .range = server::to_protocol(positions.range(prepared->start, prepared->end)),
      .placeholder = prepared->placeholder,
  });
}

Outcome rename(Server& server, const RenameParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const std::uint32_t offset = caret_of(*document, params.position);
  if (!document->path) return base::fail(Failure::refused("tarvex can only rename inside a saved file."));
  const base::Path path = server.workspace.index_path_for(*document->path);
  if (base::Result<void> checked = features::rename::preflight(server.workspace, *document, offset, params.new_name);
      !checked) {
    say_trace(server, features::rename::selection_line({}) + " " + vlog_refactor::trace::RenameTrace{}.line() +
                          " preflight=true");
    return base::fail(Failure::refused(std::move(checked).error()));
  }
  features::rename::Renamed renamed =
      features::rename::rename_at(server.workspace, *document, path, offset, params.new_name);
  say_trace(server, features::rename::selection_line(renamed.selection) + " " + renamed.trace.line());
  if (!renamed.edit) return base::fail(Failure::refused(std::move(renamed.edit).error()));
  base::Result<features::WorkspaceEdit> encoded =
      features::encode_edit(server.workspace, renamed.edit->edits, renamed.sources, server.flags.document_changes);
  if (!encoded) return base::fail(Failure::refused(std::move(encoded).error()));
  server.sink.report_scope(vlog_refactor::sentences(renamed.edit->warnings));
  return workspace_edit_json(*encoded);
}

Outcome will_rename_files(Server& server, const RenameFilesParams& params) {
  std::vector<state::file_ops::FileRename> renames;
  for (const FileRenameParam& file : params.files) renames.push_back({file.old_uri, file.new_uri});
  const state::file_ops::RenameEdits edits = state::file_ops::will_rename(server.workspace, renames);
  server.sink.report_scope(edits.warnings);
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
