#include "tarvex_server/handlers/completion.hpp"

#include "base/utf8.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/complete_inline.hpp"
#include "tarvex_server/features/signature.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;
namespace completion_ = features::completion;

// The caret as a byte offset of an open document, on a character boundary.
struct Caret {
  const state::Document* document = nullptr;
  std::uint32_t offset = 0;
};

std::optional<Caret> raw_caret(const server::View& view, const protocol::Uri& uri, protocol::Position position) {
  const state::Document* document = view.workspace.document(uri.text());
  if (!document || document->tokens.tokens.empty()) return std::nullopt;
  const std::uint32_t offset =
      protocol::Positions(document->text(), document->line_index).offset(position.line, position.character);
  if (!base::is_char_boundary(document->text(), offset)) return std::nullopt;
  return Caret{document, offset};
}

// With item defaults the shared range and the plain format are said once, for the list; every item of a list
// replaces the list's range.
protocol::CompletionItem item_of(const completion_::Item& item, const protocol::Range& range, bool defaults) {
  protocol::CompletionItem out{
      .label = item.label,
      .kind = static_cast<int>(item.kind),
      .sort_text = item.sort_text,
      .detail = item.detail,
      .filter_text = item.filter_text,
  };
  if (item.description) out.label_details = protocol::CompletionItemLabelDetails{.description = *item.description};
  if (item.documentation) out.documentation = protocol::MarkupContent{.value = *item.documentation};
  if (!defaults || item.format != completion_::TextFormat::Plain)
    out.insert_text_format = static_cast<int>(item.format);
  if (item.as_is) out.insert_text_mode = 1;
  if (!defaults) {
    out.text_edit = protocol::TextEdit{.range = range, .new_text = item.new_text};
  } else if (item.new_text != item.label) {
    out.text_edit_text = item.new_text;
  }
  return out;
}

}  // namespace

server::Outcome completion(const server::View& view, const PositionParams& params) {
  const std::optional<Caret> caret = raw_caret(view, params.text_document.uri, params.position);
  if (!caret) return Json();
  const std::optional<completion_::List> list =
      completion_::complete(view.workspace, *caret->document, caret->offset,
                            {.snippets = view.flags.snippet_support, .indent = view.settings.indent});
  if (!list) return Json();
  const protocol::Range range = protocol::range(list->range.start, list->range.end);
  const bool defaults = view.flags.item_defaults;
  protocol::CompletionList answer{.is_incomplete = list->incomplete};
  for (const completion_::Item& item : list->items) answer.items.push_back(item_of(item, range, defaults));
  if (defaults) answer.item_defaults = protocol::CompletionItemDefaults{.edit_range = range};
  return protocol::encode(answer);
}

server::Outcome inline_completion(const server::View& view, const InlineCompletionParams& params) {
  const std::optional<Caret> caret = raw_caret(view, params.text_document.uri, params.position);
  if (!caret) return Json();
  std::optional<features::inline_::Selected> selected;
  if (params.context && params.context->selected) {
    const SelectedCompletion& info = *params.context->selected;
    selected = features::inline_::Selected{.start = {info.range.start.line, info.range.start.character},
                                           .end = {info.range.end.line, info.range.end.character},
                                           .text = info.text};
  }
  const features::inline_::Switches switches{.instantiation = view.settings.inline_instantiation.value_or(true),
                                             .templates = view.settings.inline_templates.value_or(true),
                                             .keywords = view.settings.inline_keywords.value_or(true)};
  const std::vector<features::inline_::InlineItem> items =
      features::inline_::propose(view.workspace, *caret->document, caret->offset,
                                 {params.position.line, params.position.character}, switches, selected);
  if (items.empty()) return Json();
  protocol::InlineCompletionList answer;
  for (const features::inline_::InlineItem& item : items) {
    answer.items.push_back({.insert_text = {.kind = std::string(item.kind), .value = item.text},
                            .range = protocol::range(item.start, item.end)});
  }
  return protocol::encode(answer);
}

server::Outcome signature_help(const state::Workspace& workspace, const PositionParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return Json();
  const std::uint32_t offset = protocol::Positions(document->text(), document->line_index)
                                   .offset(params.position.line, params.position.character);
  const std::optional<features::signature::Signature> found = features::signature::help(workspace, *document, offset);
  if (!found) return Json();
  protocol::SignatureInformation signature{
      .label = found->label, .documentation = found->documentation, .active_parameter = found->active};
  for (const auto& [start, end] : found->parameters) signature.parameters.push_back({.label = {start, end}});
  return protocol::encode(
      protocol::SignatureHelp{.signatures = {std::move(signature)}, .active_parameter = found->active});
}

}  // namespace tarvex_server::handlers
