// textDocument/definition, textDocument/typeDefinition and textDocument/references: the caret's document, the caret
// moved onto the name it touches, and the places as a location array (never null: an empty answer is `[]`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::handlers {

struct PositionParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Position position;

  static constexpr std::string_view Name = "TextDocumentPositionParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &PositionParams::text_document),
                                            protocol::codec::field("position", &PositionParams::position)};
};

struct ReferenceContext {
  bool include_declaration = false;

  static constexpr std::string_view Name = "ReferenceContext";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("includeDeclaration", &ReferenceContext::include_declaration)};
};

struct ReferenceParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Position position;
  ReferenceContext context;

  static constexpr std::string_view Name = "ReferenceParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &ReferenceParams::text_document),
                                            protocol::codec::field("position", &ReferenceParams::position),
                                            protocol::codec::field("context", &ReferenceParams::context)};
};

// The byte that a caret means in an open document, moved onto the name it touches; none when it is not open.
std::optional<std::uint32_t> caret_offset(const state::Workspace& workspace, const protocol::Uri& uri,
                                          protocol::Position position);

using Places = server::Answer<std::vector<protocol::Location>>;

Places definition(const state::Workspace& workspace, const PositionParams& params);
Places type_definition(const state::Workspace& workspace, const PositionParams& params);
// Places, and why they may be fewer than the user expects; the note is empty when there is nothing to say.
struct NotedPlaces {
  std::vector<protocol::Location> places;
  std::string note;
};

// With a note when the answer keeps to the document because several indexed files declare the name, so that an
// empty list is not read as a name nobody uses.
server::Answer<NotedPlaces> references(const state::Workspace& workspace, const ReferenceParams& params);

}  // namespace tarvex_server::handlers
