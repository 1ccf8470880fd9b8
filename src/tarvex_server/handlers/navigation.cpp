#include "tarvex_server/handlers/navigation.hpp"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tarvex_core/roots.hpp"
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

// "uses of `leaf` in other files are not listed: `leaf` is declared in more than one indexed file (a/leaf.sv:1,
// b/leaf.sv:1); …", the agent's reason with the declarations named.
std::string unlisted_words(const state::Workspace& workspace, const features::nav::Unlisted& unlisted) {
  std::vector<std::string> places;
  for (const features::nav::Declared& declared : unlisted.declarations) {
    places.push_back(fmt::format("{}:{}", tarvex_core::relative_among(workspace.roots, declared.path), declared.line));
  }
  const std::string lead = fmt::format("uses of `{}` in other files are not listed: ", unlisted.name);
  if (places.size() < 2) {
    return fmt::format(
        "{}a use of `{}` elsewhere may mean the declaration at {} or another; tarvex will not guess "
        "which.",
        lead, unlisted.name, fmt::join(places, ", "));
  }
  return fmt::format(
      "{}`{}` is declared in more than one indexed file ({}); tarvex will not guess which "
      "declaration this position means.",
      lead, unlisted.name, fmt::join(places, ", "));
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

server::Answer<NotedPlaces> references(const state::Workspace& workspace, const ReferenceParams& params) {
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!offset) return {};
  const std::string_view uri = params.text_document.uri.text();
  NotedPlaces noted{.places =
                        places(features::nav::references(workspace, uri, *offset, params.context.include_declaration))};
  if (const std::optional<features::nav::Unlisted> unlisted = features::nav::unlisted_uses(workspace, uri, *offset)) {
    noted.note = unlisted_words(workspace, *unlisted);
  }
  return noted;
}

}  // namespace tarvex_server::handlers
