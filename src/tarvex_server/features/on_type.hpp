// Indentation as the user types, from the tokens alone so that it works on text that does not parse: the depth
// of a new line, and the `end` that a `begin` just typed still owes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvex_server/state/document.hpp"

namespace tarvex_server::features::on_type {

// The indentation level of a line whose first non-blank character is at the offset; none when unsure.
// `header_lists` is how many levels deeper than their first line the lists of a module's header and of an instance
// stand; other lists stand one level deeper.
std::optional<std::uint32_t> level_at(const state::Document& document, std::uint32_t offset,
                                      std::uint32_t header_lists = 1);

namespace auto_end {

// The leading spaces and tabs of the offset's line.
std::string line_indent(const state::Document& document, std::uint32_t offset);
bool starts_line_at(const state::Document& document, std::uint32_t offset, std::string_view indent);
// The indentation of the line where the statement that owns the `begin` at `index` starts.
std::string owner_indent(const state::Document& document, std::size_t index);
bool owes_an_end(const state::Document& document, std::size_t index, std::string_view owner);
bool begin_owes_an_end(const state::Document& document, std::size_t index);

}  // namespace auto_end

struct Edit {
  std::uint32_t start = 0, end = 0;  // bytes of the document's text
  std::string text;

  friend bool operator==(const Edit&, const Edit&) = default;
};

// What the formatter's style says of indentation.
struct Layout {
  std::uint32_t indent_width = 2;
  std::uint32_t header_lists = 1;  // as for `level_at`
};

// After a line break typed with the caret at `caret`: the new line indented to its depth, and with `auto_end` the
// `end` line that the `begin` above still owes. Empty when nothing changes.
std::vector<Edit> after_line_break(const state::Document& document, std::uint32_t caret, Layout layout, bool auto_end);

}  // namespace tarvex_server::features::on_type
