// Chooses the line breaks of a document and writes it, in linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vlog_formatter/doc.hpp"

namespace vlog_formatter {

struct Page {
  std::size_t line_length = 0;  // a goal: what has no place to break overflows
  std::size_t indent = 0;
  std::string_view line_break = "\n";
  std::string_view prefix;  // the blanks that start every line
  std::size_t room = 0;     // the bytes to reserve for the output, so that a long one is not copied as it grows

  // A tab counts as one indent.
  std::size_t prefix_width() const;
};

// Line breaks before the first text and after the last are dropped. Whatever the document says, nothing follows a line
// comment on its line, and two texts never fuse into one token.
std::string print_at(const Doc& doc, const Page& page);

}  // namespace vlog_formatter
