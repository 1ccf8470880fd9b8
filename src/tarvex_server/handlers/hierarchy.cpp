#include "tarvex_server/handlers/hierarchy.hpp"

#include "tarvex_server/features/hierarchy_calls.hpp"
#include "tarvex_server/features/hierarchy_snapshot.hpp"
#include "tarvex_server/features/hierarchy_types.hpp"
#include "tarvex_server/features/inlay.hpp"
#include "tarvex_server/features/lens.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::handlers {
namespace {

namespace hierarchy = features::hierarchy;
using server::Json;

protocol::Range range_of(const hierarchy::ProtocolRange& range) { return protocol::range(range.start, range.end); }

hierarchy::ProtocolRange from_record(const protocol::Range& range) {
  return {{range.start.line, range.start.character}, {range.end.line, range.end.character}};
}

constexpr auto offset_of = [](std::string_view text, const vlog_parser::LineIndex& lines,
                              vlog_parser::Utf16Position at) { return protocol::Positions(text, lines).offset(at); };

std::vector<protocol::Range> ranges_of(const std::vector<hierarchy::ProtocolRange>& ranges) {
  std::vector<protocol::Range> out;
  out.reserve(ranges.size());
  for (const hierarchy::ProtocolRange& range : ranges) out.push_back(range_of(range));
  return out;
}

Json items(const std::vector<hierarchy::Item>& items) {
  std::vector<protocol::HierarchyItem> out;
  out.reserve(items.size());
  for (const hierarchy::Item& item : items) out.push_back(hierarchy_item(item));
  return protocol::encode(out);
}

Json items_or_null(const hierarchy::Preparation& prepared) {
  if (prepared.outcome != hierarchy::Prepared::Found) return Json();
  return items(prepared.items);
}

// The record of a task or function item; anything else in `data` makes a module item.
std::optional<hierarchy::ItemData> data_of(const std::optional<Json>& data) {
  if (!data || !data->is_object()) return std::nullopt;
  const Json* kind = json::member(*data, "kind");
  const Json* name = json::member(*data, "name");
  const Json* offset = json::member(*data, "offset");
  if (!kind || !kind->is_string() || !name || !name->is_string() || !offset || !offset->is_number_unsigned())
    return std::nullopt;
  const std::optional<hierarchy::DataKind> word = hierarchy::tf::data_kind_of(kind->get<std::string>());
  const auto at = offset->get<std::uint64_t>();
  if (!word || at > UINT32_MAX) return std::nullopt;
  return hierarchy::ItemData{.kind = *word, .name = name->get<std::string>(), .offset = static_cast<std::uint32_t>(at)};
}

struct ItemMessage {
  HierarchyItemRecord item;

  static constexpr std::string_view Name = "CallHierarchyIncomingCallsParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("item", &ItemMessage::item)};
};

hierarchy::Item decode_item(const HierarchyItemRecord& record) {
  return {.name = record.name,
          .kind = record.kind,
          .detail = record.detail,
          .uri = record.uri,
          .range = from_record(record.range),
          .selection = from_record(record.selection_range),
          .data = data_of(record.data)};
}

}  // namespace

base::Result<HierarchyItemParams> HierarchyItemParams::decode(const Json& params) {
  return HierarchyItemParams{decode_item(TRY(protocol::codec::read<ItemMessage>(params)).item)};
}

protocol::HierarchyItem hierarchy_item(const hierarchy::Item& item) {
  protocol::HierarchyItem out{.name = item.name,
                              .kind = item.kind,
                              .detail = item.detail,
                              .uri = item.uri,
                              .range = range_of(item.range),
                              .selection_range = range_of(item.selection)};
  if (item.data) {
    out.data = protocol::HierarchyItemData{.kind = std::string(hierarchy::tf::word_of(item.data->kind)),
                                           .name = item.data->name,
                                           .offset = item.data->offset};
  }
  return out;
}

server::Outcome prepare_call_hierarchy(const state::Workspace& workspace, const PositionParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = workspace.document(uri);
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!document || !offset) return Json();
  hierarchy::Preparation prepared = hierarchy::unit_at(*document, uri, *offset);
  if (prepared.outcome == hierarchy::Prepared::Next)
    prepared = hierarchy::instantiation_at(workspace, *document, *offset);
  if (prepared.outcome == hierarchy::Prepared::Next)
    prepared = hierarchy::tf::named_at(workspace, *document, uri, *offset);
  if (prepared.outcome == hierarchy::Prepared::Next) prepared = hierarchy::tf::around(*document, uri, *offset);
  if (prepared.outcome == hierarchy::Prepared::Next) prepared = hierarchy::innermost_unit(*document, uri, *offset);
  return items_or_null(prepared);
}

server::Outcome incoming_calls(const state::Workspace& workspace, const HierarchyItemParams& params) {
  const hierarchy::Item& item = params.item;
  const std::string names[] = {item.name};
  const std::vector<hierarchy::IncomingCall> calls =
      item.data ? hierarchy::calls::incoming(workspace, item, *item.data, offset_of)
                : hierarchy::callers_of_each(workspace, names).front();
  std::vector<protocol::CallHierarchyIncomingCall> answer;
  for (const hierarchy::IncomingCall& call : calls) {
    answer.push_back({.from = hierarchy_item(call.from), .from_ranges = ranges_of(call.ranges)});
  }
  return protocol::encode(answer);
}

server::Outcome outgoing_calls(const state::Workspace& workspace, const HierarchyItemParams& params) {
  const hierarchy::Item& item = params.item;
  const std::vector<hierarchy::OutgoingCall> calls =
      item.data ? hierarchy::calls::outgoing(workspace, item, *item.data, offset_of)
                : hierarchy::outgoing(workspace, item, offset_of);
  std::vector<protocol::CallHierarchyOutgoingCall> answer;
  for (const hierarchy::OutgoingCall& call : calls) {
    answer.push_back({.to = hierarchy_item(call.to), .from_ranges = ranges_of(call.ranges)});
  }
  return protocol::encode(answer);
}

server::Outcome prepare_type_hierarchy(const state::Workspace& workspace, const PositionParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = workspace.document(uri);
  const std::optional<std::uint32_t> offset = caret_offset(workspace, params.text_document.uri, params.position);
  if (!document || !offset) return Json();
  const std::optional<std::vector<hierarchy::Item>> items =
      features::type_hierarchy::prepare(workspace, *document, uri, *offset, offset_of);
  if (!items) return Json();
  return items_or_null({hierarchy::Prepared::Found, *items});
}

server::Outcome supertypes(const state::Workspace& workspace, const HierarchyItemParams& params) {
  return items(features::type_hierarchy::supertypes(workspace, params.item, offset_of));
}

server::Outcome subtypes(const state::Workspace& workspace, const HierarchyItemParams& params) {
  return items(features::type_hierarchy::subtypes(workspace, params.item));
}

server::Outcome inlay_hint(const state::Workspace& workspace, const InlayHintParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json::array();
  const protocol::Positions positions(document->text(), document->line_index);
  const std::uint32_t start = positions.offset(params.range.start.line, params.range.start.character);
  const std::uint32_t end = std::max(start, positions.offset(params.range.end.line, params.range.end.character));
  std::vector<protocol::InlayHint> answer;
  for (const features::inlay::Hint& hint : features::inlay::hints(workspace, *document, {start, end})) {
    answer.push_back({.position = protocol::position(hint.position), .label = hint.label});
  }
  return protocol::encode(answer);
}

server::Outcome code_lens(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  const std::optional<std::vector<features::lens::Lens>> lenses =
      features::lens::lenses(workspace, params.text_document.uri.text());
  if (!lenses) return Json();
  std::vector<protocol::CodeLens> answer;
  for (const features::lens::Lens& lens : *lenses) {
    protocol::Command command{.title = lens.title, .command = lens.command};
    if (lens.argument) command.arguments = std::vector<Json>{Json(*lens.argument)};
    answer.push_back({.range = range_of(lens.range), .command = std::move(command)});
  }
  return protocol::encode(answer);
}

server::Outcome module_hierarchy(const server::View& view, const NoParams&) {
  return protocol::codec::write(
      features::design_hierarchy::snapshot(view.workspace.index(), view.hierarchy_revision, view.index_complete));
}

}  // namespace tarvex_server::handlers
