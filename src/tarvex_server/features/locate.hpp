// Where a caret points, and how a byte range of any project file, open or not, is shown to the editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/path.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::features {

// A place in a file as the editor names it: 0-based lines, UTF-16 columns.
struct Location {
  std::string uri;
  vlog_parser::Utf16Position start;
  vlog_parser::Utf16Position end;

  friend bool operator==(const Location&, const Location&) = default;
};

// Letters, digits, `_` and `$`: the bytes of a name wherever a name is tested by its spelling.
constexpr bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

namespace caret {

// Editors put the caret between characters: one just after a name, or on the blank that ends an escaped name,
// still means that name.
std::uint32_t symbol_offset(std::string_view text, std::uint32_t caret);

}  // namespace caret

namespace locate {

// 1-based; an offset past the end counts on the last line. None when the file cannot be read.
std::optional<std::uint32_t> line_number(const state::Workspace& workspace, const base::Path& path,
                                         std::uint32_t offset);
// The last component, or "?" when there is none or it is not UTF-8.
std::string display_name(const base::Path& path);
// From the open buffer, else from the file as the disk holds it; none for a path without URI or a file that
// cannot be read.
std::optional<Location> location(const state::Workspace& workspace, const base::Path& path, std::uint32_t start,
                                 std::uint32_t end);

// The file URI of a path, or none.
std::optional<std::string> uri_of(const base::Path& path);

}  // namespace locate
}  // namespace tarvex_server::features
