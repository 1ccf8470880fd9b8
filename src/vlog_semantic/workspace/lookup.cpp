#include "vlog_semantic/workspace/lookup.hpp"

#include <algorithm>

namespace vlog_semantic::workspace {
namespace {

template <class Candidates>
std::size_t hash_of(std::string_view name, std::string_view qualifier, const Candidates& candidates) {
  const std::hash<std::string_view> hash_text;
  std::size_t hash = hash_text(name) * 31 + hash_text(qualifier);
  for (const std::string_view candidate : candidates) hash = hash * 31 + hash_text(candidate);
  return hash;
}

std::size_t hash_of(const Lookup& lookup) { return hash_of(lookup.name, lookup.qualifier, lookup.candidates); }

}  // namespace

bool asks(const Lookup& lookup, const Reference& reference) {
  const Resolution& resolution = reference.resolution;
  return lookup.name == reference.name && lookup.qualifier == resolution.base() &&
         lookup.hierarchical == resolution.hierarchical && std::ranges::equal(lookup.candidates, resolution.candidates);
}

LookupId LookupSet::add(const Lookup& lookup) {
  const std::size_t hash = hash_of(lookup);
  for (auto [known, end] = by_hash_.equal_range(hash); known != end; ++known) {
    if (lookups_[known->second] == lookup) return known->second;
  }
  return by_hash_.emplace(hash, lookups_.add(lookup))->second;
}

// A file asks most of its questions many times, so a repeat is found from the reference's own views, and only a new
// question is copied into a `Lookup`.
LookupId LookupSet::add(const Reference& reference) {
  const Resolution& resolution = reference.resolution;
  const std::size_t hash = hash_of(reference.name, resolution.base(), resolution.candidates);
  for (auto [known, end] = by_hash_.equal_range(hash); known != end; ++known) {
    if (asks(lookups_[known->second], reference)) return known->second;
  }
  Lookup lookup{
      .name = std::string(reference.name),
      .qualifier = std::string(resolution.base()),
      .candidates = {resolution.candidates.begin(), resolution.candidates.end()},
      .hierarchical = resolution.hierarchical,
  };
  return by_hash_.emplace(hash, lookups_.add(std::move(lookup)))->second;
}

}  // namespace vlog_semantic::workspace
