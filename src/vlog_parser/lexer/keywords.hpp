// The reserved words by their spelling, for the lexer's loop, which asks of every word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "vlog_parser/vocabulary.hpp"

namespace vlog_parser::keywords {

inline constexpr int SlotBits = 11;
inline constexpr std::size_t SlotCount = std::size_t{1} << SlotBits;

// Needs two characters, which the shortest reserved word has.
constexpr std::size_t slot_of(std::string_view word) {
  const auto byte = [word](std::size_t index) -> std::uint32_t { return static_cast<unsigned char>(word[index]); };
  const std::uint32_t ends = byte(0) | byte(1) << 8 | byte(word.size() - 2) << 16 | byte(word.size() - 1) << 24;
  return static_cast<std::uint32_t>((ends + word.size()) * 0x9E3779B1) >> (32 - SlotBits);
}

// An open-addressed hash table, so sparse that most identifiers meet an empty slot at once.
inline constexpr std::array<Kw, SlotCount> Slots = [] {
  std::array<Kw, SlotCount> slots{};
  for (std::size_t id = 1; id < std::size(KeywordSpellings); ++id) {
    std::size_t slot = slot_of(KeywordSpellings[id]);
    while (slots[slot] != Kw::None) slot = (slot + 1) % SlotCount;
    slots[slot] = static_cast<Kw>(id);
  }
  return slots;
}();

// `keyword_of` where a call would cost as much as the search.
[[gnu::always_inline]] inline Kw find(std::string_view word) {
  if (word.size() < 2) return Kw::None;
  std::size_t slot = slot_of(word);
  while (Slots[slot] != Kw::None && !base::same_text(spelling(Slots[slot]), word)) slot = (slot + 1) % SlotCount;
  return Slots[slot];
}

}  // namespace vlog_parser::keywords
