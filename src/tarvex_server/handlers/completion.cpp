#include "tarvex_server/handlers/completion.hpp"

#include "base/utf8.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/complete_inline.hpp"
#include "tarvex_server/features/signature.hpp"
#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/server/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;
namespace completion_ = features::completion;

// The caret as a byte offset of an open document, on a character boundary.
struct Caret {
  const state::Document* document = nullptr;
  std::uint32_t offset = 0;
};

std::optional<Caret> raw_caret(const server::Server& server, const protocol::Uri& uri, protocol::Position position) {
  const state::Document* document = server.workspace.document(uri.text());
  if (!document || document->tokens.tokens.empty()) return std::nullopt;
  const std::uint32_t offset =
      server::Positions(document->text(), document->line_index).offset(position.line, position.character);
  if (!base::is_char_boundary(document->text(), offset)) return std::nullopt;
  return Caret{document, offset};
}

Json range_of(const completion_::Range& range) { return range_json(range.start, range.end); }

// With item defaults the shared range and the plain format are said once, for the list; every item of a list
// replaces the list's range.
Json item_json(const completion_::Item& item, const Json& range, bool defaults) {
  Json json{{"label", item.label}, {"kind", static_cast<int>(item.kind)}, {"sortText", item.sort_text}};
  if (item.detail) json["detail"] = *item.detail;
  if (item.description) json["labelDetails"] = Json{{"description", *item.description}};
  if (item.documentation) json["documentation"] = Json{{"kind", "markdown"}, {"value", *item.documentation}};
  if (item.filter_text) json["filterText"] = *item.filter_text;
  if (!defaults || item.format != completion_::TextFormat::Plain)
    json["insertTextFormat"] = static_cast<int>(item.format);
  if (item.as_is) json["insertTextMode"] = 1;
  if (!defaults) {
    json["textEdit"] = Json{{"range", range}, {"newText", item.new_text}};
  } else if (item.new_text != item.label) {
    json["textEditText"] = item.new_text;
  }
  return json;
}

}  // namespace

base::Result<InlineCompletionParams> InlineCompletionParams::decode(const Json& params) {
  return protocol::codec::read<InlineCompletionParams>(params);
}

server::Outcome completion(server::Server& server, const PositionParams& params) {
  const std::optional<Caret> caret = raw_caret(server, params.text_document.uri, params.position);
  if (!caret) return Json();
  const std::optional<completion_::List> list =
      completion_::complete(server.workspace, *caret->document, caret->offset,
                            {.snippets = server.flags.snippet_support, .indent = server.settings.indent});
  if (!list) return Json();
  const Json range = range_of(list->range);
  const bool defaults = server.flags.item_defaults;
  Json items = Json::array();
  for (const completion_::Item& item : list->items) items.push_back(item_json(item, range, defaults));
  Json answer{{"isIncomplete", list->incomplete}, {"items", std::move(items)}};
  if (defaults) answer["itemDefaults"] = Json{{"editRange", range}, {"insertTextFormat", 1}};
  return answer;
}

server::Outcome inline_completion(server::Server& server, const InlineCompletionParams& params) {
  const std::optional<Caret> caret = raw_caret(server, params.text_document.uri, params.position);
  if (!caret) return Json();
  std::optional<features::inline_::Selected> selected;
  if (params.context && params.context->selected) {
    const SelectedCompletion& info = *params.context->selected;
    selected = features::inline_::Selected{.start = {info.range.start.line, info.range.start.character},
                                           .end = {info.range.end.line, info.range.end.character},
                                           .text = info.text};
  }
  const features::inline_::Switches switches{.instantiation = server.settings.inline_instantiation.value_or(true),
                                             .templates = server.settings.inline_templates.value_or(true),
                                             .keywords = server.settings.inline_keywords.value_or(true)};
  const std::vector<features::inline_::InlineItem> items =
      features::inline_::propose(server.workspace, *caret->document, caret->offset,
                                 {params.position.line, params.position.character}, switches, selected);
  if (items.empty()) return Json();
  Json answer = Json::array();
  for (const features::inline_::InlineItem& item : items) {
    answer.push_back(
        Json{{"insertText", {{"kind", item.kind}, {"value", item.text}}}, {"range", range_json(item.start, item.end)}});
  }
  return Json{{"items", std::move(answer)}};
}

server::Outcome signature_help(server::Server& server, const PositionParams& params) {
  const state::Document* document = server.workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const std::uint32_t offset =
      server::Positions(document->text(), document->line_index).offset(params.position.line, params.position.character);
  const std::optional<features::signature::Signature> found =
      features::signature::help(server.workspace, *document, offset);
  if (!found) return Json();
  Json parameters = Json::array();
  for (const auto& [start, end] : found->parameters) parameters.push_back(Json{{"label", Json::array({start, end})}});
  Json signature{{"label", found->label}, {"parameters", std::move(parameters)}};
  if (found->documentation) signature["documentation"] = *found->documentation;
  Json answer{{"signatures", Json::array()}, {"activeSignature", 0}};
  if (found->active) {
    signature["activeParameter"] = *found->active;
    answer["activeParameter"] = *found->active;
  }
  answer["signatures"].push_back(std::move(signature));
  return answer;
}

}  // namespace tarvex_server::handlers
