#include "tarvex_mcp/render.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace tarvex_mcp::render {

std::string one_line(std::string_view text) { return base::join(base::split_at_white_space(text), " "); }

std::string count(std::uint64_t n, std::string_view noun) {
  return n == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}s", n, noun);
}

std::string lines(std::uint32_t first, std::uint32_t last) {
  return first == last ? fmt::format("{}", first) : fmt::format("{}\u2013{}", first, last);
}

void capped(std::vector<std::string>& lines, std::size_t cap) {
  if (lines.size() <= cap) return;
  const std::size_t dropped = lines.size() - cap;
  lines.resize(cap);
  lines.push_back(fmt::format("\u2026 and {} more", dropped));
}

std::vector<std::string> by_file(std::span<const Site> sites) {
  struct Entry {
    std::string_view file;
    std::vector<std::uint32_t> lines;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, std::size_t> entry_of;
  std::map<std::pair<std::size_t, std::uint32_t>, bool> listed;
  for (const Site& site : sites) {
    const auto [found, added] = entry_of.try_emplace(site.file, entries.size());
    if (added) entries.push_back({.file = site.file});
    if (listed.try_emplace({found->second, site.line}, true).second) {
      entries[found->second].lines.push_back(site.line);
    }
  }
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) out.push_back(fmt::format("{}:{}", entry.file, fmt::join(entry.lines, ",")));
  return out;
}

void warnings(std::vector<std::string>& out, std::span<const std::string> warnings) {
  for (const std::string& warning : warnings) out.push_back("warning: " + one_line(warning));
}

void warnings(std::vector<std::string>& out, std::span<const vlog_refactor::Warning> warnings) {
  for (const vlog_refactor::Warning& warning : warnings) out.push_back("warning: " + one_line(warning.sentence));
}

bool is_kind_word(std::string_view word) {
  static constexpr std::array<std::string_view, 26> Words = {
      "net",        "var",        "port",       "task",       "block",     "field",     "class",
      "cross",      "module",     "genvar",     "modport",    "package",   "typedef",   "clocking",
      "function",   "argument",   "instance",   "property",   "sequence",  "interface", "parameter",
      "localparam", "enum_value", "constraint", "covergroup", "coverpoint"};
  return std::ranges::find(Words, word) != Words.end();
}

}  // namespace tarvex_mcp::render
