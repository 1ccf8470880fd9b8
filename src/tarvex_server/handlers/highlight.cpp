#include "tarvex_server/handlers/highlight.hpp"

#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

Json highlight(vlog_parser::Utf16Position start, vlog_parser::Utf16Position end) {
  return protocol::encode(protocol::DocumentHighlight{.range = protocol::range(start, end)});
}

}  // namespace

server::Outcome document_highlight(const state::Workspace& workspace, const PositionParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return Json();
  const state::Document& document = *workspace.document(params.text_document.uri.text());
  Json answer = Json::array();
  if (const auto keywords = features::pairs::highlights(document, *offset)) {
    for (const auto& keyword : *keywords) answer.push_back(highlight(keyword.start, keyword.end));
    return answer;
  }
  for (const vlog_parser::TextRange range : features::nav::symbol_highlights(document, *offset)) {
    answer.push_back(highlight(document.line_index.utf16_position(document.text(), range.start),
                               document.line_index.utf16_position(document.text(), range.end)));
  }
  if (answer.empty()) return Json();
  return answer;
}

server::Outcome scope_pairs(const state::Workspace& workspace, const ScopePairsParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const features::pairs::ScopePairs found = features::pairs::scope_pairs(*document);
  protocol::ScopePairsResult answer;
  for (const auto& pair : found.pairs) {
    answer.pairs.push_back({.open = protocol::range(pair.open.start, pair.open.end),
                            .close = protocol::range(pair.close.start, pair.close.end),
                            .depth = pair.depth});
  }
  for (const auto& range : found.unmatched) answer.unmatched.push_back(protocol::range(range.start, range.end));
  return protocol::encode(answer);
}

}  // namespace tarvex_server::handlers
