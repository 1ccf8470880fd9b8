// textDocument/prepareCallHierarchy, callHierarchy/incomingCalls and outgoingCalls over module instantiations,
// the type hierarchy of classes, textDocument/inlayHint with the names behind positional values, textDocument/codeLens
// with instantiation counts, and tarvex/moduleHierarchy, the whole design hierarchy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/handlers/symbols.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

// A call-hierarchy item as the editor sends it back.
struct HierarchyItemRecord {
  std::string name;
  std::uint32_t kind = 0;
  std::optional<std::string> detail;
  std::string uri;
  protocol::Range range;
  protocol::Range selection_range;
  std::optional<server::Json> data;

  static constexpr std::string_view Name = "CallHierarchyItem";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("name", &HierarchyItemRecord::name),
                 protocol::codec::field("kind", &HierarchyItemRecord::kind),
                 protocol::codec::field("detail", &HierarchyItemRecord::detail),
                 protocol::codec::field("uri", &HierarchyItemRecord::uri),
                 protocol::codec::field("range", &HierarchyItemRecord::range),
                 protocol::codec::field("selectionRange", &HierarchyItemRecord::selection_range),
                 protocol::codec::field("data", &HierarchyItemRecord::data)};
};

// The item of a call- or type-hierarchy request, with the record of a task or function that its `data` carries.
struct HierarchyItemParams {
  features::hierarchy::Item item;

  static base::Result<HierarchyItemParams> decode(const server::Json& params);
};

struct NoParams {
  static base::Result<NoParams> decode(const server::Json&) { return NoParams{}; }
};

protocol::HierarchyItem hierarchy_item(const features::hierarchy::Item& item);

server::Outcome prepare_call_hierarchy(const state::Workspace& workspace, const PositionParams& params);
server::Outcome incoming_calls(const state::Workspace& workspace, const HierarchyItemParams& params);
server::Outcome outgoing_calls(const state::Workspace& workspace, const HierarchyItemParams& params);
server::Outcome prepare_type_hierarchy(const state::Workspace& workspace, const PositionParams& params);
server::Outcome supertypes(const state::Workspace& workspace, const HierarchyItemParams& params);
server::Outcome subtypes(const state::Workspace& workspace, const HierarchyItemParams& params);

struct InlayHintParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Range range;

  static constexpr std::string_view Name = "InlayHintParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &InlayHintParams::text_document),
                                            protocol::codec::field("range", &InlayHintParams::range)};
};
server::Outcome inlay_hint(const state::Workspace& workspace, const InlayHintParams& params);

server::Outcome code_lens(const state::Workspace& workspace, const DocumentSymbolParams& params);
server::Outcome module_hierarchy(const server::View& view, const NoParams& params);

}  // namespace tarvex_server::handlers
