// The diagnostics of an open document, pushed to the editor unless the client pulls them.
#include "tarvex_server/server/positions.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

Json position_json(Utf16Position position) { return Json{{"line", position.line}, {"character", position.character}}; }

}  // namespace

Json range_json(const Utf16Range& range) {
  return Json{{"start", position_json(range.start)}, {"end", position_json(range.end)}};
}

std::vector<Json> Server::diagnostics_of(std::string_view uri) {
  const state::Document* document = workspace.document(uri);
  if (!document || document->large) return {};
  const Positions positions(document->text(), document->line_index);
  std::vector<Json> diagnostics;
  for (const vlog_parser::ParseDiagnostic& problem : document->parse_diagnostics) {
    diagnostics.push_back(
        Json{{"range", range_json(positions.diagnostic_range(problem.range.start, problem.range.end))},
             {"severity", 1},
             {"source", "tarvex"},
             {"message", problem.message}});
  }
  return diagnostics;
}

void Server::publish(std::string_view uri) {
  if (flags.pull_diagnostics || !workspace.document(uri)) return;
  send_diagnostics(uri, diagnostics_of(uri));
}

void Server::send_diagnostics(std::string_view uri, std::vector<Json> diagnostics) const {
  if (flags.pull_diagnostics) return;
  notify("textDocument/publishDiagnostics", Json{{"uri", uri}, {"diagnostics", std::move(diagnostics)}});
}

}  // namespace tarvex_server::server
