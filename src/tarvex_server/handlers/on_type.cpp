#include "tarvex_server/handlers/on_type.hpp"

#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/on_type.hpp"
#include "tarvex_server/handlers/formatting.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;

Json edit_json(const state::Document& document, const features::on_type::Edit& edit) {
  const auto at = [&](std::uint32_t offset) { return document.line_index.utf16_position(document.text(), offset); };
  return protocol::encode(
      protocol::TextEdit{.range = protocol::range(at(edit.start), at(edit.end)), .new_text = edit.text});
}

// The line of the `;` that ends at the caret, formatted with the scopes that cover it.
Json format_statement_at(server::FormatMemo& memo, std::string_view uri, const state::Document& document,
                         std::uint32_t caret, const features::format::Settings& settings) {
  const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
  const auto token = std::ranges::partition_point(
      tokens, [&](const vlog_parser::Token& t) { return document.tokens.end_of(t) < caret; });
  if (token == tokens.end() || document.tokens.end_of(*token) != caret || !token->is(vlog_parser::TokenKind::Symbol) ||
      vlog_parser::spelling(token->sym()) != ";")
    return Json::array();
  const std::uint32_t line = document.line_index.line_col(token->start()).line - 1;
  const vlog_formatter::Config config = memo.auto_styles.concrete(uri, document, settings.config);
  const features::format::EditorRange range{{line, 0}, {line, 0}};
  const features::format::Outcome outcome = features::format::ranges_formatting(document, config, {&range, 1});
  if (!outcome.edit) return Json::array();
  return Json::array({protocol::encode(text_edit(*outcome.edit))});
}

}  // namespace

server::Outcome on_type_formatting(const server::View& view, server::FormatMemo& memo,
                                   const OnTypeFormattingParams& params) {
  const std::string_view uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json::array();
  const features::format::Settings settings = features::format::settings_for(
      document->path, client_format(view.settings),
      {.tab_size = params.options.tab_size, .insert_spaces = params.options.insert_spaces});
  if (params.ch.size() != 1) return Json::array();
  const std::uint32_t caret = protocol::Positions(document->text(), document->line_index)
                                  .offset(params.position.line, params.position.character);
  if (params.ch == ";") return format_statement_at(memo, uri, *document, caret, settings);
  if (params.ch != "\n") return Json::array();
  // The style that formatting would use, whose lists may stand deeper.
  const vlog_formatter::Config config = memo.auto_styles.concrete(uri, *document, settings.config);
  const features::on_type::Layout layout{
      .indent_width = static_cast<std::uint32_t>(std::min<std::size_t>(config.indent, 64)),
      .header_lists = config.style.list_indent == vlog_formatter::ListIndent::Wrap ? 2u : 1u};
  Json answer = Json::array();
  for (const features::on_type::Edit& edit :
       features::on_type::after_line_break(*document, caret, layout, view.settings.auto_end.value_or(true)))
    answer.push_back(edit_json(*document, edit));
  return answer;
}

}  // namespace tarvex_server::handlers
