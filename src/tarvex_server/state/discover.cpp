#include "tarvex_server/state/discover.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "base/os/files.hpp"
#include "tarvex_core/canonical.hpp"

namespace tarvex_server::state {
namespace discover {

void sort_found(std::vector<Found>& found) {
  // A walk of one directory finds its files in this order already.
  if (!std::ranges::is_sorted(found, {}, &Found::path)) std::ranges::stable_sort(found, {}, &Found::path);
  found.erase(std::ranges::unique(found, {}, &Found::path).begin(), found.end());
}

Deduplicated dedup_by_identity(std::vector<Found> found) {
  Deduplicated result;
  // Where the winner of each identity stands in `found`.
  std::map<base::Path, std::size_t> winners;
  std::vector<bool> lost(found.size(), false);
  for (std::size_t at = 0; at < found.size(); ++at) {
    Found& entry = found[at];
    if (!entry.canonical) entry.canonical = base::os::canonical(entry.path);
    if (!entry.canonical) continue;
    // The entries come sorted, and most are their own canonical paths: a hint at the end mostly saves the search.
    const std::size_t held = winners.size();
    const auto winner = winners.try_emplace(winners.end(), *entry.canonical, at);
    if (winners.size() > held) continue;
    if (entry.path < found[winner->second].path) {
      lost[winner->second] = true;
      winner->second = at;
    } else {
      lost[at] = true;
    }
  }
  for (const auto& [identity, at] : winners) {
    result.identities.emplace_hint(result.identities.end(), identity, found[at].path);
  }
  for (std::size_t at = 0; at < found.size(); ++at) {
    if (!lost[at]) result.files.push_back(std::move(found[at]));
  }
  return result;
}

Deduplicated sibling_files(const std::vector<base::Path>& directories) {
  std::vector<Found> found;
  for (const base::Path& directory : directories) {
    const auto listing = base::os::list_directory(directory);
    if (!listing) continue;
    for (const std::string& name : listing->names) {
      base::Path path = directory.join(base::Path(name));
      if (!tarvex_core::is_source(path)) continue;
      const auto metadata = base::os::metadata(path);
      if (!metadata || metadata->kind != base::os::FileKind::File) continue;
      found.push_back({.size = metadata->size, .path = std::move(path)});
    }
  }
  sort_found(found);
  return dedup_by_identity(std::move(found));
}

std::optional<std::uint64_t> oversize(const Found& found, std::uint64_t cap, std::uint64_t& metadata_queries) {
  if (cap == 0) return std::nullopt;
  std::optional<std::uint64_t> size = found.size;
  if (!size) {
    ++metadata_queries;
    if (const auto metadata = base::os::metadata(found.path)) size = metadata->size;
  }
  if (size && *size > cap) return size;
  return std::nullopt;
}

}  // namespace discover

Walking::Walking(std::vector<Directory> pending, tarvex_core::DirectoryTracker tracker, std::uint64_t max_size)
    : tracker_(std::move(tracker)), pending_(std::move(pending)), max_size_(max_size) {}

bool Walking::step(std::size_t budget) {
  std::size_t left = std::max<std::size_t>(budget, 1);
  const auto on_file = [&](tarvex_core::WalkedFile file) {
    found_.push_back({.size = file.size, .path = std::move(file.path), .canonical = std::move(file.canonical)});
  };
  const auto on_warning = [&](const tarvex_core::WalkWarning& warning) { problems_.push_back(warning.to_string()); };
  while (left > 0) {
    if (!current_) {
      if (next_ == pending_.size()) break;
      Directory& directory = pending_[next_++];
      ++begun_;
      current_.emplace(std::move(directory.path), tarvex_core::WalkOptions{.excludes = std::move(directory.excludes),
                                                                           .descend = directory.descend,
                                                                           .identities = true});
    }
    const std::size_t done = current_->step(left, tracker_, on_file, on_warning);
    left -= std::min(done, left);
    if (current_->done()) {
      std::ranges::copy(current_->writes_met(), std::back_inserter(writes_met_));
      current_.reset();
    }
  }
  return !current_ && next_ == pending_.size();
}

std::pair<Walking::Outcome, std::size_t> Walking::whole(std::vector<Directory> pending, std::uint64_t max_size) {
  Walking walking(std::move(pending), tarvex_core::DirectoryTracker(), max_size);
  while (!walking.step(std::numeric_limits<std::size_t>::max())) {
  }
  const std::size_t begun = walking.directories_begun();
  return {std::move(walking).finish(), begun};
}

Walking::Outcome Walking::finish() && {
  discover::sort_found(found_);
  // The walk knows where each file that is no link stands; the rest share few directories, each resolved once.
  tarvex_core::CanonicalPaths canonical;
  for (discover::Found& entry : found_) {
    if (!entry.canonical) entry.canonical = canonical.identity(entry.path);
  }
  return {.found = discover::dedup_by_identity(std::move(found_)),
          .problems = std::move(problems_),
          .tracker = std::move(tracker_),
          .max_size = max_size_,
          .writes_met = std::move(writes_met_)};
}

}  // namespace tarvex_server::state
