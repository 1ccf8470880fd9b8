#include "tarvex_server/handlers/formatting.hpp"

#include <fmt/core.h>

#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/format_auto_style.hpp"
#include "tarvex_server/server/large_file.hpp"

namespace tarvex_server::handlers {
namespace {

namespace format = features::format;
using server::Json;
using server::Outcome;
using server::Server;

template <class Params>
base::Result<Params> read(const Json& params) {
  return protocol::codec::read<Params>(params);
}

format::EditorOptions editor_options(const protocol::FormattingOptions& options) {
  return {.tab_size = options.tab_size, .insert_spaces = options.insert_spaces};
}

format::EditorRange editor_range(const protocol::Range& range) {
  return {{range.start.line, range.start.character}, {range.end.line, range.end.character}};
}

Json position_json(vlog_parser::Utf16Position position) {
  return Json{{"line", position.line}, {"character", position.character}};
}

Json edit_json(const format::TextEdit& edit) {
  return Json{{"range", {{"start", position_json(edit.range.start)}, {"end", position_json(edit.range.end)}}},
              {"newText", edit.new_text}};
}

Outcome answer(Server& server, const format::Outcome& outcome) {
  return server::edits(server, {.edit = outcome.edit ? std::optional(edit_json(*outcome.edit)) : std::nullopt,
                                .failure = outcome.failure});
}

format::Settings settings_of(const Server& server, const state::Document& document, format::EditorOptions editor) {
  return format::settings_for(document.path, client_format(server.settings), editor);
}

Outcome whole_document(Server& server, const std::string& uri, const state::Document& document,
                       format::EditorOptions editor) {
  const format::Settings settings = settings_of(server, document, editor);
  const format::Outcome outcome = server.auto_styles.format_document(uri, document, settings.config);
  warn_about_config(server, uri, settings.problem);
  return answer(server, outcome);
}

Outcome selections(Server& server, const std::string& uri, std::span<const protocol::Range> ranges,
                   format::EditorOptions editor) {
  const state::Document* document = server.workspace.document(uri);
  if (!document) return Json();
  const format::Settings settings = settings_of(server, *document, editor);
  const vlog_formatter::Config config = server.auto_styles.concrete(uri, *document, settings.config);
  std::vector<format::EditorRange> editor_ranges;
  for (const protocol::Range& range : ranges) editor_ranges.push_back(editor_range(range));
  const format::Outcome outcome = format::ranges_formatting(*document, config, editor_ranges);
  warn_about_config(server, uri, settings.problem);
  return answer(server, outcome);
}

}  // namespace

base::Result<FormattingParams> FormattingParams::decode(const Json& params) { return read<FormattingParams>(params); }
base::Result<RangeFormattingParams> RangeFormattingParams::decode(const Json& params) {
  return read<RangeFormattingParams>(params);
}
base::Result<RangesFormattingParams> RangesFormattingParams::decode(const Json& params) {
  return RangesFormattingParams{TRY(read<protocol::RangesFormattingParams>(params))};
}
base::Result<WillSaveParams> WillSaveParams::decode(const Json& params) { return read<WillSaveParams>(params); }

tarvex_core::FormatSettings client_format(const server::ClientSettings& settings) {
  tarvex_core::FormatSettings format{.line_length = settings.line_length,
                                     .indent = settings.indent,
                                     .connection_align_min = settings.connection_align_min,
                                     .uvm_utils_indent = settings.uvm_utils_indent};
  if (settings.format_style) {
    if (const base::Result<std::string_view> style = tarvex_core::parse_style(*settings.format_style)) {
      format.style = *style;
    }
  }
  const std::array<const std::optional<std::string>*, tarvex_core::LayoutKeys.size()> words{
      &settings.begin_placement, &settings.else_placement, &settings.else_after_label,
      &settings.port_lists,      &settings.list_indent,    &settings.alignment};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const tarvex_core::LayoutKey& key = tarvex_core::LayoutKeys[i];
    if (*words[i]) format.*key.field = key.parse(**words[i]);
  }
  return format;
}

void warn_about_config(Server& server, const std::string& uri, const std::optional<std::string>& problem) {
  if (!problem || !server.config_warned.insert(uri).second) return;
  const std::string message = fmt::format("tarvex: {} — formatting with default settings", *problem);
  server.show(2, message);
  server.log(2, message);
}

Outcome formatting(Server& server, const FormattingParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = server.workspace.document(uri);
  if (!document) return Json();
  return whole_document(server, uri, *document, editor_options(params.options));
}

Outcome range_formatting(Server& server, const RangeFormattingParams& params) {
  return selections(server, params.text_document.uri.text(), std::span(&params.range, 1),
                    editor_options(params.options));
}

Outcome ranges_formatting(Server& server, const RangesFormattingParams& params) {
  return selections(server, params.text_document.uri.text(), params.ranges, editor_options(params.options));
}

// The editor's tab size never counts on save.
Outcome will_save_wait_until(Server& server, const WillSaveParams& params) {
  if (!server.settings.format_on_save) return Json();
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = server.workspace.document(uri);
  if (!document) return Json();
  return whole_document(server, uri, *document, {});
}

}  // namespace tarvex_server::handlers
