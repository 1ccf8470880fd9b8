#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

// The `Word` that the bytes at `at` hold, in memory order, wherever they lie: a read of an unaligned word that
// compilers turn into one load.
template <class Word>
Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether two texts are equal. Most names and numbers are shorter than 16 bytes: they are compared in two reads of
// each that may overlap, each within the text, at a cost that a call to `memcmp` would double; and so would a call
// to this, in the loops of the larger functions that ask.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (size < 4) {
    return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
  }
  if (size < 8) {
    return load<std::uint32_t>(x) == load<std::uint32_t>(y) &&
           load<std::uint32_t>(x + size - 4) == load<std::uint32_t>(y + size - 4);
  }
  if (size <= 16) {
    return load<std::uint64_t>(x) == load<std::uint64_t>(y) &&
           load<std::uint64_t>(x + size - 8) == load<std::uint64_t>(y + size - 8);
  }
  return std::memcmp(x, y, size) == 0;
}

}  // namespace base
