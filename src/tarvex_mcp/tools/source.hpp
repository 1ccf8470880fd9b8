// What the tools read of the project's files at the moment of a call, rather than what the index last saw.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/path.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_mcp::tools::source {

struct Text {
  std::string text;
  vlog_parser::LineIndex line_index;

  // The 1-based line of an offset, clamped to the text.
  std::uint32_t line_of(std::uint32_t offset) const;
};

// File texts read at most once per piece of work; an unreadable file stays unreadable for its life.
class Texts {
 public:
  const Text* get(const base::Path& path);

 private:
  std::map<base::Path, std::optional<Text>> entries_;
};

struct Site {
  std::string file;  // root-relative
  std::uint32_t line;
};

// The file and line of `offset`, when the range still spells `spelling` in the file's current text.
std::optional<Site> checked_site(std::span<const base::Path> roots, Texts& texts, const base::Path& path,
                                 std::uint32_t start, std::uint32_t end, std::uint32_t offset,
                                 std::string_view spelling);

// The first whole-word occurrence; an escaped identifier needs no boundary after it.
std::optional<std::size_t> word_in(std::string_view text, std::string_view word);

}  // namespace tarvex_mcp::tools::source
