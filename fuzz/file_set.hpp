// A fuzz input read as several files: a line `//-- NAME` starts the next one, named NAME, or `fN.sv` when the name
// is empty; text before the first such line is the first file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace fuzz {

inline std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

inline std::vector<vlog_refactor::scope::Source> files_of(std::string_view text) {
  std::vector<vlog_refactor::scope::Source> files;
  std::size_t count = 0;
  while (!text.empty() || files.empty()) {
    std::string path = "f" + std::to_string(count++) + ".sv";
    if (text.starts_with("//-- ")) {
      std::string_view line = take_line(text);
      line.remove_prefix(5);
      if (!line.empty()) path = std::string(line);
    }
    const std::size_t next = text.find("\n//-- ");
    const std::string_view body = text.substr(0, next == std::string_view::npos ? text.size() : next + 1);
    files.push_back({base::Path(path), std::string(body)});
    text.remove_prefix(body.size());
    if (text.empty()) break;
  }
  return files;
}

// The text of `source` after `edits`, which must be in order and inside it, and must parse at least as well.
inline std::string edited_parsing_as_well(const vlog_refactor::scope::Source& source,
                                          std::span<const vlog_refactor::TextEdit> edits) {
  std::uint32_t cursor = 0;
  for (const vlog_refactor::TextEdit& edit : edits) {
    base::ensure(
        edit.range.start >= cursor && edit.range.start <= edit.range.end && edit.range.end <= source.text.size(),
        "edits out of order or outside their file");
    cursor = edit.range.end;
  }
  std::string edited = vlog_refactor::apply(source.text, edits);
  const auto before = vlog_parser::parse_source_tolerant(source.text).diagnostics.size();
  base::ensure(vlog_parser::parse_source_tolerant(edited).diagnostics.size() <= before, "an edit parses worse");
  return edited;
}

}  // namespace fuzz
