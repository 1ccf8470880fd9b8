#include "tarvex_server/server/large_file.hpp"

#include <fmt/format.h>

#include "tarvex_server/server/positions.hpp"
#include "tarvex_server/server/uri.hpp"
#include "tarvex_server/state/large.hpp"

namespace tarvex_server::server {
namespace {

constexpr std::size_t MaxReferences = 1000;

std::optional<Utf16Position> position_in(const Json& params) {
  const Json* position = json::member(params, "position");
  if (!position) return std::nullopt;
  const Json* line = json::member(*position, "line");
  const Json* character = json::member(*position, "character");
  if (!line || !character || !line->is_number_unsigned() || !character->is_number_unsigned()) return std::nullopt;
  const auto l = line->get<std::uint64_t>();
  const auto c = character->get<std::uint64_t>();
  if (l > UINT32_MAX || c > UINT32_MAX) return std::nullopt;
  return Utf16Position{static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(c)};
}

Json location(const std::string& uri, PositionWalker& walker, vlog_parser::TextRange range) {
  const Utf16Position start = walker.position(range.start);
  const Utf16Position end = walker.position(range.end);
  return protocol::encode(protocol::Location{.uri = uri, .range = protocol::range(start, end)});
}

Outcome large_definition(const state::Document& document, const std::string& uri, const Json& params) {
  Json locations = Json::array();
  const std::optional<Utf16Position> position = position_in(params);
  if (!position) return locations;
  const Positions positions(document.text(), document.line_index);
  if (auto found = state::large::definition(document.text(), positions.offset(*position))) {
    PositionWalker walker(positions);
    locations.push_back(location(uri, walker, *found));
  }
  return locations;
}

Outcome large_references(const state::Document& document, const std::string& uri, const Json& params) {
  bool include_declaration = true;
  if (const Json* context = json::member(params, "context")) {
    if (const Json* include = json::member(*context, "includeDeclaration"); include && include->is_boolean()) {
      include_declaration = include->get<bool>();
    }
  }
  Json locations = Json::array();
  const std::optional<Utf16Position> position = position_in(params);
  if (!position) return locations;
  const Positions positions(document.text(), document.line_index);
  const std::uint32_t offset = positions.offset(*position);
  const std::optional<vlog_parser::TextRange> word = state::large::identifier_at(document.text(), offset);
  if (!word) return locations;
  const std::optional<vlog_parser::TextRange> excluded =
      include_declaration ? std::nullopt : state::large::definition(document.text(), offset);
  const std::string_view name = document.text().substr(word->start, word->size());
  PositionWalker walker(positions);
  for (const vlog_parser::TextRange& found : state::large::references(document.text(), name, excluded, MaxReferences)) {
    locations.push_back(location(uri, walker, found));
  }
  return locations;
}

}  // namespace

std::optional<Outcome> offer_to_large_file_path(Server& server, const Request& request) {
  const auto& documents = server.workspace.documents();
  if (std::ranges::none_of(documents, [](const auto& entry) { return entry.second.large; })) return std::nullopt;
  const Json* item = json::member(request.params, "textDocument");
  const Json* uri = item ? json::member(*item, "uri") : nullptr;
  if (!uri || !uri->is_string() || !is_uri(uri->get<std::string>())) return std::nullopt;
  const std::string text = uri->get<std::string>();
  const state::Document* document = server.workspace.document(text);
  if (!document || !document->large) return std::nullopt;
  const std::string& method = request.method;
  if (method == "textDocument/hover" || method == "textDocument/prepareRename" ||
      method == "textDocument/willSaveWaitUntil") {
    return Outcome(Json());
  }
  if (method == "textDocument/rename") return Outcome(base::fail(Failure::refused(std::string(LargeFileReason))));
  if (method == "textDocument/formatting" || method == "textDocument/rangeFormatting" ||
      method == "textDocument/rangesFormatting") {
    return edits(server, FormattingOutcome{std::nullopt, std::string(LargeFileReason)});
  }
  if (method == "textDocument/onTypeFormatting" || method == "textDocument/codeAction" ||
      method == "textDocument/documentLink") {
    return Outcome(Json::array());
  }
  if (method == "textDocument/definition") return large_definition(*document, text, request.params);
  if (method == "textDocument/references") return large_references(*document, text, request.params);
  if (method == "textDocument/semanticTokens/full" || method == "textDocument/semanticTokens/full/delta") {
    return Outcome(
        base::fail(Failure::coded(std::string(LargeFileReason), server.flags.token_server_cancel ? -32802 : -32801)));
  }
  return std::nullopt;
}

Outcome edits(Server& server, const FormattingOutcome& outcome) {
  if (outcome.failure) {
    const std::string message = fmt::format("tarvex: cannot format — {}", *outcome.failure);
    server.show(1, message);
    server.log(1, message);
    return Json::array();
  }
  if (outcome.edit) return Json::array({*outcome.edit});
  return Json::array();
}

}  // namespace tarvex_server::server
