#include "tarvex_server/handlers/selection.hpp"

#include "tarvex_server/features/selection.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

std::uint32_t raw_offset(const state::Document& document, protocol::Position position) {
  return protocol::Positions(document.text(), document.line_index).offset(position.line, position.character);
}

}  // namespace

server::Outcome selection_range(const state::Workspace& workspace, const SelectionRangeParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  std::vector<protocol::SelectionRange> answer;
  const features::pairs::ScopeAnalysis& keywords = document->keyword_pairs();
  for (const protocol::Position position : params.positions) {
    protocol::SelectionRange& selection = answer.emplace_back();
    for (const features::selection::Range& link :
         features::selection::chain(*document, raw_offset(*document, position), keywords)) {
      selection.chain.push_back(protocol::range(link.start, link.end));
    }
  }
  return protocol::encode(answer);
}

server::Outcome linked_editing_range(const state::Workspace& workspace, const PositionParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const auto linked = features::linked::at(*document, raw_offset(*document, params.position));
  if (!linked) return Json();
  return protocol::encode(protocol::LinkedEditingRanges{
      .ranges = {protocol::range(linked->name_start, linked->name_end),
                 protocol::range(linked->label_start, linked->label_end)},
      .word_pattern = std::string(features::linked::WordPattern),
  });
}

}  // namespace tarvex_server::handlers
