#include "tarvex_server/handlers/highlight.hpp"

#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/protocol/codec.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

// Text highlights; the editor protocol's kind 1.
Json highlight(vlog_parser::Utf16Position start, vlog_parser::Utf16Position end) {
  return Json{{"range", range_json(start, end)}, {"kind", 1}};
}

}  // namespace

base::Result<ScopePairsParams> ScopePairsParams::decode(const Json& params) {
  base::Result<ScopePairsParams, std::string> read = protocol::codec::read<ScopePairsParams>(params);
  if (!read) return base::fail(std::move(read).error());
  return std::move(*read);
}

server::Outcome document_highlight(server::Server& server, const PositionParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(server, params.text_document.uri, params.position);
  if (!offset) return Json();
  const state::Document& document = *server.workspace.document(params.text_document.uri.text());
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

server::Outcome scope_pairs(server::Server& server, const ScopePairsParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const features::pairs::ScopePairs found = features::pairs::scope_pairs(*document);
  Json pairs = Json::array();
  for (const auto& pair : found.pairs) {
    pairs.push_back(Json{{"open", range_json(pair.open.start, pair.open.end)},
                         {"close", range_json(pair.close.start, pair.close.end)},
                         {"depth", pair.depth}});
  }
  Json unmatched = Json::array();
  for (const auto& range : found.unmatched) unmatched.push_back(range_json(range.start, range.end));
  return Json{{"pairs", std::move(pairs)}, {"unmatched", std::move(unmatched)}};
}

}  // namespace tarvex_server::handlers
