#include "tarvex_server/handlers/workspace_edit.hpp"

#include "tarvex_server/server/positions.hpp"

namespace tarvex_server::server {
Json range_json(const Utf16Range& range);
}  // namespace tarvex_server::server

namespace tarvex_server::handlers {

using server::Json;

Json edit_json(const features::format::TextEdit& edit) {
  return Json{{"range", server::range_json({edit.range.start, edit.range.end})}, {"newText", edit.new_text}};
}

Json workspace_edit_json(const features::WorkspaceEdit& edit) {
  const auto edits_of = [](const features::FileChange& change) {
    Json edits = Json::array();
    for (const features::format::TextEdit& one : change.edits) edits.push_back(edit_json(one));
    return edits;
  };
  if (!edit.versioned && edit.creates.empty()) {
    Json changes = Json::object();
    for (const features::FileChange& change : edit.files) changes[change.uri] = edits_of(change);
    return Json{{"changes", std::move(changes)}};
  }
  Json operations = Json::array();
  for (const std::string& uri : edit.creates) operations.push_back(Json{{"kind", "create"}, {"uri", uri}});
  for (const features::FileChange& change : edit.files) {
    operations.push_back(
        Json{{"textDocument", {{"uri", change.uri}, {"version", change.version ? Json(*change.version) : Json()}}},
             {"edits", edits_of(change)}});
  }
  return Json{{"documentChanges", std::move(operations)}};
}

server::Outcome report_and_deliver(server::Server& server, const std::string& label,
                                   const std::vector<std::string>& warnings, const features::WorkspaceEdit& edit) {
  server.report_scope(warnings);
  return server.deliver(label, workspace_edit_json(edit));
}

}  // namespace tarvex_server::handlers
