#include "vlog_semantic/workspace/lookup.hpp"

namespace vlog_semantic::workspace {
namespace {

std::size_t hash_of(const Lookup& lookup) {
  const std::hash<std::string> hash_text;
  std::size_t hash = hash_text(lookup.name) * 31 + hash_text(lookup.qualifier);
  for (const std::string& candidate : lookup.candidates) hash = hash * 31 + hash_text(candidate);
  return hash;
}

}  // namespace

LookupId LookupSet::add(const Lookup& lookup) {
  const std::size_t hash = hash_of(lookup);
  for (auto [known, end] = by_hash_.equal_range(hash); known != end; ++known) {
    if (lookups_[known->second] == lookup) return known->second;
  }
  return by_hash_.emplace(hash, lookups_.add(lookup))->second;
}

LookupId LookupSet::add(const Reference& reference) {
  const Resolution& resolution = reference.resolution;
  scratch_.name = reference.name;
  scratch_.qualifier = resolution.base;
  scratch_.candidates.assign(resolution.candidates.begin(), resolution.candidates.end());
  scratch_.hierarchical = resolution.hierarchical;
  return add(scratch_);
}

}  // namespace vlog_semantic::workspace
