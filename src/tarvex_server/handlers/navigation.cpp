#include "tarvex_server/handlers/navigation.hpp"

#include <optional>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/features/type_def.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

std::vector<protocol::Location> places(const std::vector<features::Location>& locations) {
  std::vector<protocol::Location> places;
  places.reserve(locations.size());
  for (const features::Location& location : locations) {
    places.push_back({.uri = location.uri, .range = protocol::range(location.start, location.end)});
  }
  return places;
}

}  // namespace

std::optional<std::uint32_t> caret_offset(const state::Workspace& workspace, const protocol::Uri& uri,
                                          protocol::Position position) {
  const state::Document* document = workspace.document(uri.text());
  if (!document) return std::nullopt;
  const protocol::Positions positions(document->text(), document->line_index);
  return features::caret::symbol_offset(document->text(), positions.offset(position.line, position.character));
}

Places definition(const state::Workspace& workspace, const PositionParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return {};
  return places(features::nav::definition(workspace, params.text_document.uri.text(), *offset));
}

Places type_definition(const state::Workspace& workspace, const PositionParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return {};
  const state::Document& document = *workspace.document(params.text_document.uri.text());
  const std::optional<vlog_parser::TextRange> type = features::type_def::type_name(document, *offset);
  if (!type) return {};
  return places(features::nav::definition(workspace, params.text_document.uri.text(), type->start));
}

Places references(const state::Workspace& workspace, const ReferenceParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return {};
  return places(features::nav::references(workspace, params.text_document.uri.text(), *offset,
                                          params.context.include_declaration));
}

}  // namespace tarvex_server::handlers
