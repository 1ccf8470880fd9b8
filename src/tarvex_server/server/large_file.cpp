#include "tarvex_server/server/large_file.hpp"

#include "tarvex_server/handlers/formatting.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/state/large.hpp"

namespace tarvex_server::server {
namespace {

constexpr std::size_t MaxReferences = 1000;

// The URI of a request that `document_of` found a document for.
const std::string& uri_of(const Request& request) {
  return request.params.at("textDocument").at("uri").get_ref<const std::string&>();
}

std::optional<vlog_parser::Utf16Position> position_in(const Json& params) {
  const Json* position = json::member(params, "position");
  if (!position) return std::nullopt;
  const Json* line = json::member(*position, "line");
  const Json* character = json::member(*position, "character");
  if (!line || !character || !line->is_number_unsigned() || !character->is_number_unsigned()) return std::nullopt;
  const auto l = line->get<std::uint64_t>();
  const auto c = character->get<std::uint64_t>();
  if (l > UINT32_MAX || c > UINT32_MAX) return std::nullopt;
  return vlog_parser::Utf16Position{static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(c)};
}

protocol::Location location(const std::string& uri, protocol::PositionWalker& walker, vlog_parser::TextRange range) {
  const vlog_parser::Utf16Position start = walker.position(range.start);
  const vlog_parser::Utf16Position end = walker.position(range.end);
  return {.uri = uri, .range = protocol::range(start, end)};
}

Answered found_places(const std::vector<protocol::Location>& found) {
  return {.result = protocol::encode(found), .found_nothing = found.empty()};
}

}  // namespace

namespace large_file {

const state::Document* document_of(const state::Workspace& workspace, const Request& request) {
  const auto& documents = workspace.documents();
  if (std::ranges::none_of(documents, [](const auto& entry) { return entry.second.large; })) return nullptr;
  const Json* item = json::member(request.params, "textDocument");
  const Json* uri = item ? json::member(*item, "uri") : nullptr;
  if (!uri || !uri->is_string() || !protocol::uri::is_uri(uri->get<std::string>())) return nullptr;
  const state::Document* document = workspace.document(uri->get<std::string>());
  return document && document->large ? document : nullptr;
}

Reply null(const View&, const state::Document&, const Request&) { return Answered{.result = Json()}; }

Reply no_items(const View&, const state::Document&, const Request&) { return Answered{.result = Json::array()}; }

Reply refused(const View&, const state::Document&, const Request&) {
  return base::fail(Failure::refused(std::string(LargeFileReason)));
}

Reply not_formatted(const View& view, const state::Document&, const Request&) {
  return Answered{.result = TRY(handlers::formatting_answer(view.sink, {std::nullopt, std::string(LargeFileReason)}))};
}

Reply tokens_declined(const View& view, const state::Document&, const Request&) {
  return base::fail(Failure::coded(std::string(LargeFileReason), view.flags.token_server_cancel
                                                                     ? Failure::ServerCancelled
                                                                     : Failure::ContentModified));
}

Reply definition(const View&, const state::Document& document, const Request& request) {
  std::vector<protocol::Location> locations;
  const std::optional<vlog_parser::Utf16Position> position = position_in(request.params);
  if (!position) return found_places(locations);
  const protocol::Positions positions(document.text(), document.line_index);
  if (auto found = state::large::definition(document.text(), positions.offset(*position))) {
    protocol::PositionWalker walker(positions);
    locations.push_back(location(uri_of(request), walker, *found));
  }
  return found_places(locations);
}

Reply references(const View&, const state::Document& document, const Request& request) {
  const Json& params = request.params;
  bool include_declaration = true;
  if (const Json* context = json::member(params, "context")) {
    if (const Json* include = json::member(*context, "includeDeclaration"); include && include->is_boolean()) {
      include_declaration = include->get<bool>();
    }
  }
  std::vector<protocol::Location> locations;
  const std::optional<vlog_parser::Utf16Position> position = position_in(params);
  if (!position) return found_places(locations);
  const protocol::Positions positions(document.text(), document.line_index);
  const std::uint32_t offset = positions.offset(*position);
  const std::optional<vlog_parser::TextRange> word = state::large::identifier_at(document.text(), offset);
  if (!word) return found_places(locations);
  const std::optional<vlog_parser::TextRange> excluded =
      include_declaration ? std::nullopt : state::large::definition(document.text(), offset);
  const std::string_view name = document.text().substr(word->start, word->size());
  const std::string& uri = uri_of(request);
  protocol::PositionWalker walker(positions);
  for (const vlog_parser::TextRange& found : state::large::references(document.text(), name, excluded, MaxReferences)) {
    locations.push_back(location(uri, walker, found));
  }
  return found_places(locations);
}

}  // namespace large_file

}  // namespace tarvex_server::server
