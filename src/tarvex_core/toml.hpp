// The syntax of `tarvex.toml`, whatever its keys mean. A string runs from one double quote to the next:
// a backslash is an ordinary character, so patterns and Windows paths are written as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tarvex_core::toml {

// Spaces and tabs off both ends.
std::string_view trim_blanks(std::string_view text);
std::string_view without_comment(std::string_view line);
bool is_bare_name(std::string_view text);
// The message for a line that is neither a header nor an entry.
std::string malformed(std::string_view line);

// `key = value`. Each reader fails with a message that names the key.
struct Entry {
  std::string_view key;
  std::string raw;  // the value as written, with the lines of a list joined by spaces

  // Takes the first of `lines`, and the further ones that its list goes on over.
  static base::Result<Entry> take(std::span<const std::string_view>& lines);

  base::Result<std::int64_t> integer() const;
  base::Result<bool> boolean() const;
  base::Result<std::string_view> string() const;
  base::Result<std::vector<std::string>> list() const;
};

}  // namespace tarvex_core::toml
