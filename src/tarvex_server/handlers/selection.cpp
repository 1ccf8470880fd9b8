#include "tarvex_server/handlers/selection.hpp"

#include "tarvex_server/features/selection.hpp"
#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/server/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

std::uint32_t raw_offset(const state::Document& document, protocol::Position position) {
  return server::Positions(document.text(), document.line_index).offset(position.line, position.character);
}

}  // namespace

base::Result<SelectionRangeParams> SelectionRangeParams::decode(const Json& params) {
  base::Result<SelectionRangeParams, std::string> read = protocol::codec::read<SelectionRangeParams>(params);
  if (!read) return base::fail(std::move(read).error());
  return std::move(*read);
}

server::Outcome selection_range(server::Server& server, const SelectionRangeParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  Json answer = Json::array();
  const features::pairs::ScopeAnalysis& keywords = document->keyword_pairs();
  for (const protocol::Position position : params.positions) {
    const std::vector<features::selection::Range> chain =
        features::selection::chain(*document, raw_offset(*document, position), keywords);
    Json range;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
      Json inner{{"range", range_json(link->start, link->end)}};
      if (!range.is_null()) inner["parent"] = std::move(range);
      range = std::move(inner);
    }
    answer.push_back(std::move(range));
  }
  return answer;
}

server::Outcome linked_editing_range(server::Server& server, const PositionParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const auto linked = features::linked::at(*document, raw_offset(*document, params.position));
  if (!linked) return Json();
  return Json{{"ranges", Json::array({range_json(linked->name_start, linked->name_end),
                                      range_json(linked->label_start, linked->label_end)})},
              {"wordPattern", features::linked::WordPattern}};
}

}  // namespace tarvex_server::handlers
