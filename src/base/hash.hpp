#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// The 64-bit FNV-1a hash. It identifies a file's content in the caches, so it must never change.
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325) {
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
  return hash;
}

struct HashPair {
  std::uint64_t first;
  std::uint64_t second;
};

// The FNV-1a hashes of two texts in one pass. Each hash is a chain of multiplications that waits on the one before,
// so two chains side by side take hardly longer than one.
constexpr HashPair fnv1a_pair(std::string_view first, std::string_view second) {
  HashPair hashes{fnv1a({}), fnv1a({})};
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  for (std::size_t at = 0; at < common; ++at) {
    hashes.first = (hashes.first ^ static_cast<unsigned char>(first[at])) * 0x100000001b3;
    hashes.second = (hashes.second ^ static_cast<unsigned char>(second[at])) * 0x100000001b3;
  }
  return {fnv1a(first.substr(common), hashes.first), fnv1a(second.substr(common), hashes.second)};
}

}  // namespace base
