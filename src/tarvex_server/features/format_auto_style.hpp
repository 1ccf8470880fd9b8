// The preset that the style `auto` chose for each open document, so that formatting a selection lays it out as the
// whole document was laid out, and the search over every preset runs once per document, not once per request.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarvex_server/features/format.hpp"
#include "tarvex_server/state/document.hpp"
#include "vlog_formatter/style.hpp"

namespace tarvex_server::features::auto_style {

using vlog_parser::Utf16Position;

// One change of a `textDocument/didChange`; `start` only for a change with a range.
struct Change {
  std::optional<Utf16Position> start;
  std::string_view text;
};

// At most 64 documents, the oldest choice dropped first. A lookup never makes an entry younger.
class AutoStyles {
 public:
  static constexpr std::size_t Capacity = 64;

  // The configuration for a selection of the document: under `auto`, the remembered preset, else one inferred from
  // the buffer and remembered, else the default preset. Any other configuration passes, and the entry is dropped.
  vlog_formatter::Config concrete(std::string_view uri, const state::Document& document,
                                  const vlog_formatter::Config& config);

  // Formats the whole document, and under `auto` remembers the preset chosen.
  format::Outcome format_document(std::string_view uri, const state::Document& document,
                                  const vlog_formatter::Config& config);

  void remember(std::string_view uri, const vlog_formatter::Style& style);
  void forget(std::string_view uri);
  void forget_named(std::span<const std::string> uris);
  // After the changes were applied: a change that replaced the whole text makes the next request infer again.
  void changed(std::string_view uri, std::span<const Change> changes, std::string_view new_text);
  void clear() { entries_.clear(); }

  // The remembered style, stale or not.
  const vlog_formatter::Style* remembered(std::string_view uri) const;

 private:
  struct Entry {
    std::string uri;
    vlog_formatter::Style style;
    bool stale = false;
  };

  Entry* find(std::string_view uri);

  std::deque<Entry> entries_;
};

}  // namespace tarvex_server::features::auto_style
