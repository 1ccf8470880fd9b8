#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace vlog_parser {

// The bytes [start, end) of a file's text.
struct TextRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  static constexpr TextRange empty_at(std::uint32_t offset) { return {offset, offset}; }

  constexpr std::uint32_t size() const { return end - start; }
  constexpr bool empty() const { return start == end; }
  constexpr bool contains(std::uint32_t offset) const { return start <= offset && offset < end; }
  constexpr bool contains(TextRange inner) const { return start <= inner.start && inner.end <= end; }
  constexpr bool overlaps(TextRange other) const { return start < other.end && other.start < end; }
  constexpr std::string_view slice(std::string_view text) const { return text.substr(start, size()); }

  friend constexpr auto operator<=>(const TextRange&, const TextRange&) = default;
};

}  // namespace vlog_parser
