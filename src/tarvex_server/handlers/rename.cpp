#include "tarvex_server/handlers/rename.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/features/rename.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/server/positions.hpp"
#include "tarvex_server/state/file_ops.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/checks.hpp"
#include "vlog_refactor/rename/rename.hpp"

namespace tarvex_server::server {
Json range_json(const Utf16Range& range);
}  // namespace tarvex_server::server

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
  if (server.verbose) server.timing(fmt::format("rename trace {}", line));
}

// A name also spelled inside a macro invocation of a file the rename did not read may need a hand edit.
std::vector<std::string> macro_warnings(const Server& server, const std::string& name,
                                        std::span<const vlog_refactor::scope::Source> read) {
  std::vector<std::string> warnings;
  const auto& index = server.workspace.index();
  for (const auto file : index.files_naming_in_macros(name)) {
    const base::Path* path = index.path_of(file);
    if (!path || std::ranges::any_of(read, [&](const auto& source) { return source.path == *path; })) continue;
    warnings.push_back(fmt::format(
        "`{}` also appears inside a macro invocation in {}, which this rename did not read; check it by hand — a "
        "macro argument cannot be edited.",
        name, features::locate::display_name(*path)));
  }
  return warnings;
}

}  // namespace

base::Result<RenameParams> RenameParams::decode(const Json& params) {
  return protocol::codec::read<RenameParams>(params);
}

base::Result<RenameFilesParams> RenameFilesParams::decode(const Json& params) {
  return protocol::codec::read<RenameFilesParams>(params);
}

Outcome prepare_rename(Server& server, const PositionParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  base::Result<features::rename::Prepared> prepared =
      features::rename::prepare(server.workspace, *document, caret_of(*document, params.position));
  if (!prepared) return base::fail(Failure::refused(std::move(prepared).error()));
  const server::Positions positions(document->text(), document->line_index);
  return Json{{"range", server::range_json(positions.range(prepared->start, prepared->end))},
              {"placeholder", prepared->placeholder}};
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
  const std::optional<std::string> name = vlog_refactor::rename::rename_name_at(document->semantics, offset);
  state::RenameSources selected;
  if (name) {
    selected = state::rename_sources_traced(server.workspace, path, *name, params.new_name);
  } else {
    selected.sources = state::sources(server.workspace);
    selected.trace.fallback = true;
    selected.trace.selected = selected.sources.size();
  }
  const features::ports::Sources sources = features::ports::refactor_sources(std::move(selected.sources));
  features::rename::Known known(server.workspace);
  vlog_refactor::trace::RenameTrace trace;
  const std::uint64_t parses_before = vlog_parser::stats::parses();
  base::Result<vlog_refactor::RefactorEdit> edit =
      vlog_refactor::rename::renaming(sources, path, offset, params.new_name, &known, trace);
  trace.parses = vlog_parser::stats::parses() - parses_before;
  say_trace(server, features::rename::selection_line(selected.trace) + " " + trace.line());
  if (!edit) return base::fail(Failure::refused(std::move(edit).error()));
  base::Result<features::ports::WorkspaceEdit> encoded =
      features::ports::encode_edit(server.workspace, edit->edits, sources, server.flags.document_changes);
  if (!encoded) return base::fail(Failure::refused(std::move(encoded).error()));
  std::vector<std::string> warnings = std::move(edit->warnings);
  if (name) {
    std::ranges::move(macro_warnings(server, *name, sources), std::back_inserter(warnings));
  }
  server.report_scope(warnings);
  return workspace_edit_json(*encoded);
}

Outcome will_rename_files(Server& server, const RenameFilesParams& params) {
  std::vector<state::file_ops::FileRename> renames;
  for (const FileRenameParam& file : params.files) renames.push_back({file.old_uri, file.new_uri});
  const state::file_ops::RenameEdits edits = state::file_ops::will_rename(server.workspace, renames);
  server.report_scope(edits.warnings);
  if (edits.changes.empty()) return Json();
  Json changes = Json::object();
  for (const auto& [uri, list] : edits.changes) {
    Json out = Json::array();
    for (const auto& edit : list) {
      out.push_back(Json{{"range", server::range_json({edit.start, edit.end})}, {"newText", edit.new_text}});
    }
    changes[uri] = std::move(out);
  }
  return Json{{"changes", std::move(changes)}};
}

}  // namespace tarvex_server::handlers
