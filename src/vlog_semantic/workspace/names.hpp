// What the tables of the index are keyed and ordered by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlog_semantic::workspace {

// The position of a file among those of an index, in path order. It changes when a file is added or dropped.
enum class FileId : std::uint32_t {};

using NameSet = std::set<std::string, std::less<>>;

template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

// Like `map[name]`, but copies the name only when it is new.
template <class T>
T& slot(NameMap<T>& map, std::string_view name) {
  const auto at = map.lower_bound(name);
  return (at != map.end() && at->first == name ? at : map.emplace_hint(at, name, T{}))->second;
}

// Empty when the name is not a key.
template <class T>
std::span<const T> list_at(const NameMap<std::vector<T>>& map, std::string_view name) {
  const auto found = map.find(name);
  return found == map.end() ? std::span<const T>() : found->second;
}

// Moves every entry of `later`, a share of a table whose keys come after those of `whole`, to the end of `whole`
// without copying one. False when a key of `later` is one that `whole` holds already: the shares overlapped.
template <class Map>
bool append_share(Map& whole, Map& later) {
  while (!later.empty()) {
    const std::size_t held = whole.size();
    whole.insert(whole.end(), later.extract(later.begin()));
    if (whole.size() == held) return false;
  }
  return true;
}

// `c` of `p::c`.
inline std::string_view last_segment(std::string_view path) {
  const std::size_t separator = path.rfind("::");
  return separator == std::string_view::npos ? path : path.substr(separator + 2);
}

}  // namespace vlog_semantic::workspace
