// Formatting an open document for the editor: the settings it is formatted under, and the one edit that answers a
// formatting request. Formatting the whole document replaces the whole text; formatting a selection replaces only the
// lines that changed, so that the editor's caret stays where it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_core/config.hpp"
#include "tarvex_core/format_settings.hpp"
#include "tarvex_server/state/document.hpp"
#include "vlog_formatter/range.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::features::format {

using vlog_parser::Utf16Position;

struct EditorRange {
  Utf16Position start;
  Utf16Position end;

  friend bool operator==(const EditorRange&, const EditorRange&) = default;
};

struct TextEdit {
  EditorRange range;
  std::string new_text;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// No edit, one edit, or why nothing was formatted.
struct Outcome {
  std::optional<TextEdit> edit;
  std::optional<std::string> failure;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The project configuration of a file, read afresh on every call so that an edited `tarvex.toml` counts at once.
// One that cannot be read gives the defaults and the reason.
struct Discovered {
  tarvex_core::FileConfig config;
  std::optional<std::string> problem;
};
Discovered discover(const std::optional<base::Path>& path);

// What the editor says in a request's formatting options. A tab size counts only with `insert_spaces`.
struct EditorOptions {
  std::uint32_t tab_size = 0;
  bool insert_spaces = false;
};

struct Settings {
  vlog_formatter::Config config;
  std::optional<std::string> problem;  // of the project configuration
};

// The project file first, then the editor's settings under `tarvex`, then (for the indent only, and only under the
// default preset) the editor's tab size, then the preset.
Settings settings_for(const std::optional<base::Path>& path, const tarvex_core::FormatSettings& client,
                      EditorOptions editor);

// None when the new text is the document's text.
std::optional<TextEdit> whole_document_edit(const state::Document& document, std::string new_text);

// None when the new text is the document's text. Otherwise it replaces the text from the start of the first line that
// differs to where both texts end alike, and leaves the lines before and the text after alone.
std::optional<TextEdit> changed_text_edit(const state::Document& document, std::string_view new_text);

// The 1-based lines that editor ranges cover: a range that ends at the start of a later line leaves that line out.
std::vector<vlog_formatter::LineRange> covered_lines(std::span<const EditorRange> ranges);

// Formats the constructs that the ranges cover, under a configuration that is not automatic. The edit is that of
// `changed_text_edit`.
Outcome ranges_formatting(const state::Document& document, const vlog_formatter::Config& config,
                          std::span<const EditorRange> ranges);

}  // namespace tarvex_server::features::format
