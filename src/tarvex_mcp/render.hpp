// The shared forms of the lines the tools answer with. Agents read them, so they do not vary from tool to tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::render {

// The words of a text joined by single spaces; a text without words gives the empty text.
std::string one_line(std::string_view text);
// "1 file", "0 files", "3 files".
std::string count(std::uint64_t n, std::string_view noun);
// "7", or "7–9" with an en dash.
std::string lines(std::uint32_t first, std::uint32_t last);
// The first `cap` lines and "… and N more", when there are more.
void capped(std::vector<std::string>& lines, std::size_t cap);

struct Site {
  std::string file;
  std::uint32_t line;
};

// One "file:3,2" line per file, files and lines in order of first appearance, nothing repeated.
std::vector<std::string> by_file(std::span<const Site> sites);
// One "warning: ..." line per warning.
void warnings(std::vector<std::string>& out, std::span<const std::string> warnings);
// A refactoring's warnings, each in its own sentence.
void warnings(std::vector<std::string>& out, std::span<const vlog_refactor::Warning> warnings);
// The kind words of `kind:name` item selectors.
bool is_kind_word(std::string_view word);

}  // namespace tarvex_mcp::render
