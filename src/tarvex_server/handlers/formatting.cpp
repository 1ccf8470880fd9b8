#include "tarvex_server/handlers/formatting.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "json/json.hpp"
#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/format_auto_style.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"

namespace tarvex_server::handlers {
namespace {

namespace format = features::format;
using server::FormatMemo;
using server::Json;
using server::Outcome;
using server::View;

format::EditorOptions editor_options(const protocol::FormattingOptions& options) {
  return {.tab_size = options.tab_size, .insert_spaces = options.insert_spaces};
}

format::EditorRange editor_range(const protocol::Range& range) {
  return {{range.start.line, range.start.character}, {range.end.line, range.end.character}};
}

Outcome answer(const View& view, const format::Outcome& outcome) {
  return formatting_answer(
      view.sink, {.edit = outcome.edit ? std::optional(protocol::encode(text_edit(*outcome.edit))) : std::nullopt,
                  .failure = outcome.failure});
}

format::Settings settings_of(const View& view, const state::Document& document, format::EditorOptions editor) {
  return format::settings_for(document.path, client_format(view.settings), editor);
}

Outcome whole_document(const View& view, FormatMemo& memo, const std::string& uri, const state::Document& document,
                       format::EditorOptions editor) {
  const format::Settings settings = settings_of(view, document, editor);
  const format::Outcome outcome = memo.auto_styles.format_document(uri, document, settings.config);
  warn_about_config(view.sink, memo, uri, settings.problem);
  return answer(view, outcome);
}

Outcome selections(const View& view, FormatMemo& memo, const std::string& uri, std::span<const protocol::Range> ranges,
                   format::EditorOptions editor) {
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  const format::Settings settings = settings_of(view, *document, editor);
  const vlog_formatter::Config config = memo.auto_styles.concrete(uri, *document, settings.config);
  std::vector<format::EditorRange> editor_ranges;
  for (const protocol::Range& range : ranges) editor_ranges.push_back(editor_range(range));
  const format::Outcome outcome = format::ranges_formatting(*document, config, editor_ranges);
  warn_about_config(view.sink, memo, uri, settings.problem);
  return answer(view, outcome);
}

const std::string* string_at(const Json& object, const char* name) {
  const Json* value = json::member(object, name);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

const std::string* document_uri(const Json& params) {
  const Json* document = json::member(params, "textDocument");
  return document ? string_at(*document, "uri") : nullptr;
}

bool names_a_project_file(std::string_view uri) {
  const std::string_view name = uri.substr(uri.find_last_of('/') + 1);
  return name == "tarvex.toml" || name == ".tarvex.toml";
}

// The URIs under `member` of each entry of the list `files`.
std::vector<std::string> uris_in(const Json& params, const char* list, std::initializer_list<const char*> members) {
  std::vector<std::string> uris;
  const Json* entries = json::member(params, list);
  if (!entries || !entries->is_array()) return uris;
  for (const Json& entry : *entries) {
    for (const char* name : members) {
      if (const std::string* uri = string_at(entry, name)) uris.push_back(*uri);
    }
  }
  return uris;
}

}  // namespace

namespace auto_styles {

void forget_document(FormatMemo& memo, const Json& params) {
  if (const std::string* uri = document_uri(params)) memo.auto_styles.forget(*uri);
}

void follow_change(FormatMemo& memo, const Json& params, NewestText newest_text) {
  const std::string* uri = document_uri(params);
  const Json* changes = json::member(params, "contentChanges");
  if (!uri || !changes || !changes->is_array()) return;
  std::vector<features::auto_style::Change> read;
  for (const Json& change : *changes) {
    const std::string* text = string_at(change, "text");
    if (!text) continue;
    std::optional<vlog_parser::Utf16Position> start;
    if (const Json* range = json::member(change, "range")) {
      const auto decoded = protocol::codec::read<protocol::Range>(*range);
      if (decoded) start = vlog_parser::Utf16Position{decoded->start.line, decoded->start.character};
    }
    read.push_back({start, *text});
  }
  memo.auto_styles.changed(*uri, read, newest_text(*uri));
}

void forget_renamed(FormatMemo& memo, const Json& params) {
  memo.auto_styles.forget_named(uris_in(params, "files", {"oldUri", "newUri"}));
}

void forget_deleted(FormatMemo& memo, const Json& params) {
  memo.auto_styles.forget_named(uris_in(params, "files", {"uri"}));
}

void follow_watched_files(FormatMemo& memo, const Json& params) {
  if (std::ranges::any_of(uris_in(params, "changes", {"uri"}), names_a_project_file)) memo.auto_styles.clear();
}

}  // namespace auto_styles

Outcome formatting_answer(server::Sink& sink, const FormattingOutcome& outcome) {
  if (outcome.failure) {
    const std::string message = fmt::format("tarvex: cannot format — {}", *outcome.failure);
    sink.show(1, message);
    sink.log(1, message);
    return Json::array();
  }
  if (outcome.edit) return Json::array({*outcome.edit});
  return Json::array();
}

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

void warn_about_config(server::Sink& sink, FormatMemo& memo, const std::string& uri,
                       const std::optional<std::string>& problem) {
  if (!problem || !memo.config_warned.insert(uri).second) return;
  const std::string message = fmt::format("tarvex: {} — formatting with default settings", *problem);
  sink.show(2, message);
  sink.log(2, message);
}

Outcome formatting(const View& view, FormatMemo& memo, const FormattingParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  return whole_document(view, memo, uri, *document, editor_options(params.options));
}

Outcome range_formatting(const View& view, FormatMemo& memo, const RangeFormattingParams& params) {
  return selections(view, memo, params.text_document.uri.text(), std::span(&params.range, 1),
                    editor_options(params.options));
}

Outcome ranges_formatting(const View& view, FormatMemo& memo, const RangesFormattingParams& params) {
  return selections(view, memo, params.text_document.uri.text(), params.ranges, editor_options(params.options));
}

// The editor's tab size never counts on save.
Outcome will_save_wait_until(const View& view, FormatMemo& memo, const WillSaveParams& params) {
  if (!view.settings.format_on_save) return Json();
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  return whole_document(view, memo, uri, *document, {});
}

}  // namespace tarvex_server::handlers
