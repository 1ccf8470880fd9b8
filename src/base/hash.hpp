#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"

namespace base {

inline constexpr std::uint64_t Fnv1aBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t Fnv1aPrime = 0x100000001b3;

constexpr std::uint64_t fnv1a_step(std::uint64_t hash, char byte) {
  return (hash ^ static_cast<unsigned char>(byte)) * Fnv1aPrime;
}

// Eight steps over `bytes[0..8)`. A loop that counts one byte at a time spends as many instructions on counting and
// testing as on the step itself; over eight it spends them once.
constexpr std::uint64_t fnv1a_eight(std::uint64_t hash, const char* bytes) {
#if defined(__GNUC__) && defined(__x86_64__)
  // XORing a byte into the hash changes only its low byte, which x86 does straight from memory; compilers load and
  // widen the byte first. So a step is two instructions instead of three.
  if !consteval {
    asm("xorb 0(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 1(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 2(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 3(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 4(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 5(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 6(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]\n\t"
        "xorb 7(%[bytes]), %b[hash]\n\timulq %[prime], %[hash]"
        : [hash] "+r"(hash)
        : [bytes] "r"(bytes), [prime] "r"(Fnv1aPrime), "m"(*reinterpret_cast<const char(*)[8]>(bytes))
        : "cc");
    return hash;
  }
#endif
  hash = fnv1a_step(hash, bytes[0]);
  hash = fnv1a_step(hash, bytes[1]);
  hash = fnv1a_step(hash, bytes[2]);
  hash = fnv1a_step(hash, bytes[3]);
  hash = fnv1a_step(hash, bytes[4]);
  hash = fnv1a_step(hash, bytes[5]);
  hash = fnv1a_step(hash, bytes[6]);
  return fnv1a_step(hash, bytes[7]);
}

// The 64-bit FNV-1a hash. It identifies a file's content in the caches, so it must never change.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = Fnv1aBasis) {
  std::size_t at = 0;
  for (; bytes.size() - at >= 8; at += 8) hash = fnv1a_eight(hash, bytes.data() + at);
  for (; at < bytes.size(); ++at) hash = fnv1a_step(hash, bytes[at]);
  return hash;
}

struct HashPair {
  std::uint64_t first;
  std::uint64_t second;
};

// The FNV-1a hashes of two texts in one pass. Each hash is a chain of multiplications that waits on the one before,
// so two chains side by side take hardly longer than one.
constexpr HashPair fnv1a_pair(std::string_view first, std::string_view second) {
  HashPair hashes{Fnv1aBasis, Fnv1aBasis};
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  std::size_t at = 0;
  for (; common - at >= 8; at += 8) {
    hashes.first = fnv1a_eight(hashes.first, first.data() + at);
    hashes.second = fnv1a_eight(hashes.second, second.data() + at);
  }
  return {fnv1a(first.substr(at), hashes.first), fnv1a(second.substr(at), hashes.second)};
}

namespace detail {

inline std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0xBF58476D1CE4E5B9;
  return hash ^ hash >> 31;
}

}  // namespace detail

// A hash of a text for tables in memory, taken a word at a time since most names are short: the last word overlaps
// the one before, so that no byte is read one at a time. It is not stored anywhere, so it may change.
inline std::uint64_t short_text_hash(std::string_view text) {
  using detail::mixed;
  using Word = std::uint64_t;
  const auto byte = [](const char* at) -> Word { return static_cast<unsigned char>(*at); };
  const char* at = text.data();
  const std::size_t size = text.size();
  std::uint64_t hash = size * 0x9E3779B97F4A7C15;
  if (size >= 8) {
    const char* const last = at + size - 8;
    for (; at < last; at += 8) hash = mixed(hash, load<Word>(at));
    hash = mixed(hash, load<Word>(last));
  } else if (size >= 4) {
    hash = mixed(hash, Word{load<std::uint32_t>(at)} | Word{load<std::uint32_t>(at + size - 4)} << 32);
  } else if (size > 0) {
    hash = mixed(hash, byte(at) | byte(at + size / 2) << 8 | byte(at + size - 1) << 16);
  }
  return hash;
}

}  // namespace base
