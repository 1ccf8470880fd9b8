#include "tarvex_server/handlers/workspace_edit.hpp"

#include <algorithm>

namespace tarvex_server::handlers {

using server::Json;

protocol::TextEdit text_edit(const features::format::TextEdit& edit) {
  return {.range = protocol::range(edit.range.start, edit.range.end), .new_text = edit.new_text};
}

std::vector<protocol::TextEdit> text_edits(std::span<const features::format::TextEdit> edits) {
  std::vector<protocol::TextEdit> out(edits.size());
  std::ranges::transform(edits, out.begin(), text_edit);
  return out;
}

protocol::WorkspaceEdit workspace_edit(const features::WorkspaceEdit& edit) {
  if (!edit.versioned && edit.creates.empty()) {
    std::map<std::string, std::vector<protocol::TextEdit>, std::less<>> changes;
    for (const features::FileChange& change : edit.files) changes[change.uri] = text_edits(change.edits);
    return {.changes = std::move(changes)};
  }
  std::vector<std::variant<protocol::CreateFile, protocol::TextDocumentEdit>> operations;
  for (const std::string& uri : edit.creates) operations.emplace_back(protocol::CreateFile{.uri = uri});
  for (const features::FileChange& change : edit.files) {
    operations.emplace_back(protocol::TextDocumentEdit{
        .text_document = {.uri = change.uri, .version = {change.version}},
        .edits = text_edits(change.edits),
    });
  }
  return {.document_changes = std::move(operations)};
}

Json workspace_edit_json(const features::WorkspaceEdit& edit) { return protocol::encode(workspace_edit(edit)); }

void report_warnings(const server::View& view, std::span<const vlog_refactor::Warning> warnings) {
  std::vector<std::string> sentences;
  sentences.reserve(warnings.size());
  for (const vlog_refactor::Warning& warning : warnings) sentences.push_back(warning.sentence);
  view.sink.report_scope(sentences);
}

server::Outcome report_and_deliver(const server::View& view, const std::string& label,
                                   std::span<const vlog_refactor::Warning> warnings,
                                   const features::WorkspaceEdit& edit) {
  report_warnings(view, warnings);
  return server::deliver(view, label, workspace_edit_json(edit));
}

}  // namespace tarvex_server::handlers
