#pragma once

#include <cstring>

namespace base {

// The `Word` that the bytes at `at` hold, in memory order, wherever they lie: a read of an unaligned word that
// compilers turn into one load.
template <class Word>
Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace base
