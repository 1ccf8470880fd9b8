#include "tarvex_core/walk.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/os/files.hpp"
#include "tarvex_core/journal.hpp"

namespace tarvex_core {

namespace os = base::os;
using base::Path;
using base::PathComponent;
using base::Result;

namespace {

constexpr std::string_view IgnoreFileName = ".gitignore";

bool names_an_ignore_file(std::string_view name) {
  return std::ranges::equal(name, IgnoreFileName, [](char a, char b) { return base::to_lower(a) == b; });
}

}  // namespace

std::string WalkWarning::to_string() const { return fmt::format("{}: {}", path.display(), message); }

bool DirectoryTracker::enter(const Path& directory) { return enter(directory, os::identity(directory)); }

bool DirectoryTracker::enter(const Path& directory, Path canonical) {
  const auto [recorded, is_new] = spellings_.try_emplace(std::move(canonical), directory);
  if (directory < recorded->second) respelled_ = true;
  return is_new;
}

std::vector<Path> DirectoryTracker::entered() const {
  std::vector<Path> directories;
  directories.reserve(spellings_.size());
  for (const auto& [canonical, spelling] : spellings_) directories.push_back(spelling);
  return directories;
}

bool DirectoryTracker::holds_a_root(const Path& canonical) const {
  return std::ranges::any_of(roots_, [&](const Path& root) { return root.starts_with(canonical); });
}

ResumableWalk::ResumableWalk(Path root, WalkOptions options) : root_(std::move(root)), options_(std::move(options)) {}

Result<ResumableWalk> ResumableWalk::below(const Path& root, const Path& directory, WalkOptions options) {
  const std::optional<Path> between = directory.strip_prefix(root);
  const auto is_name = [](const PathComponent& component) { return component.kind == PathComponent::Kind::Name; };
  if (!between || !std::ranges::all_of(between->components(), is_name)) {
    return base::fail(fmt::format("{} is not below {}", directory.display(), root.display()));
  }

  ResumableWalk walk(directory, std::move(options));
  Path reached = root;
  for (const PathComponent& name : between->components()) {
    walk.read_ignore_file(reached, [](const WalkWarning&) {});
    reached = reached.join(name.text);
    walk.names_.emplace_back(name.text);
    if (is_excluded(reached, walk.options_.excludes) || is_ignored(walk.ignores_, walk.names_, true)) {
      walk.started_ = true;
      break;
    }
  }
  return walk;
}

std::size_t ResumableWalk::step(std::size_t budget, DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning) {
  const Sinks sinks{tracker, on_file, on_warning};
  std::size_t units = 0;
  for (; !done() && (units < budget || units == 0); ++units) {
    if (!std::exchange(started_, true)) {
      examine_root(sinks);
    } else if (frames_.back().pending.empty()) {
      close();
    } else {
      examine_entry(sinks);
    }
  }
  return units;
}

void ResumableWalk::finish(DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning) {
  step(std::numeric_limits<std::size_t>::max(), tracker, on_file, on_warning);
}

void ResumableWalk::examine_root(const Sinks& sinks) {
  if (os::is_directory(root_)) {
    const Path canonical = canonical_.identity(root_);
    sinks.tracker.enter_root(canonical);
    open(root_, canonical, sinks);
  } else if (os::is_file(root_)) {
    sinks.on_file({.path = root_});
  }
}

void ResumableWalk::examine_entry(const Sinks& sinks) {
  Frame& frame = frames_.back();
  Entry pending = std::move(frame.pending.back());
  frame.pending.pop_back();
  Path entry = frame.directory.join(pending.name);
  if (is_excluded(entry, options_.excludes)) return;
  const std::optional<Sighting> found = sight(entry, pending, sinks.on_warning);
  if (!found) return;

  names_.push_back(std::move(pending.name));
  const bool is_directory = found->kind == os::FileKind::Directory;
  const bool is_loop = is_directory && found->through_link && leads_back(entry, frame.directory, sinks.tracker);
  if (!is_loop && !is_ignored(ignores_, names_, is_directory)) {
    // The name of an open directory stays until it is closed.
    if (is_directory && options_.descend) {
      const Path canonical = found->through_link ? canonical_.identity(entry)
                                                 : canonical_.identity_of_entry(entry, frame.directory, names_.back());
      if (open(entry, canonical, sinks)) return;
    }
    if (found->kind == os::FileKind::File && is_source(entry)) {
      linked_file_ = linked_file_ || found->through_link;
      std::optional<Path> canonical;
      if (options_.identities && !found->through_link) {
        canonical = canonical_.identity(frame.directory).join(names_.back());
      }
      sinks.on_file({.path = std::move(entry), .size = found->size, .canonical = std::move(canonical)});
    }
  }
  names_.pop_back();
}

// A link such as `up -> ../..` or `slash -> /` leads to a directory that holds the link itself or a root: the tracker
// would stop it only where it comes back round, after the whole tree above, siblings and all. Like any other
// loop it is passed over without a word.
bool ResumableWalk::leads_back(const Path& link, const Path& directory, const DirectoryTracker& tracker) {
  const Path target = canonical_.identity(link);
  return canonical_.identity(directory).starts_with(target) || tracker.holds_a_root(target);
}

// None for a link that is passed over or leads nowhere.
std::optional<ResumableWalk::Sighting> ResumableWalk::sight(const Path& path, const Entry& entry,
                                                            OnWarning on_warning) const {
  const std::optional<os::FileKind> listed = entry.kind;
  const bool wants_size = listed == os::FileKind::File && options_.sizes;
  if (listed && listed != os::FileKind::Link && !wants_size) return Sighting{.kind = *listed};
  if (wants_size && entry.size) return Sighting{.kind = *listed, .size = entry.size};

  // Most entries are no link, and one look at them tells all.
  const Result<os::Metadata> own = os::link_metadata(path);
  const bool is_link = own && own->kind == os::FileKind::Link;
  if (is_link && !options_.follow_links) return std::nullopt;
  const Result<os::Metadata> found = is_link ? os::metadata(path) : own;
  if (!found) {
    if (is_source(path)) on_warning({path, broken_link_reason(path)});
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = options_.sizes ? std::optional(found->size) : std::nullopt;
  return Sighting{.kind = found->kind, .size = size, .through_link = is_link};
}

bool ResumableWalk::open(const Path& directory, const Path& canonical, const Sinks& sinks) {
  if (!sinks.tracker.enter(directory, canonical)) return false;
  const std::size_t outer_ignores = ignores_.size();

  // The sizes of the sources are read while the directory is open.
  const auto pick = [&](std::string_view name, std::optional<os::FileKind> kind) {
    return options_.sizes && kind == os::FileKind::File && is_source(Path(name));
  };
  Result<os::Listing> listing = os::list_directory(directory, pick);
  if (!listing) {
    read_ignore_file(directory, sinks.on_warning);
    sinks.on_warning({directory, listing.error(), true});
    ignores_.resize(outer_ignores);
    return false;
  }
  // A directory without an ignore file among its names has none; letter case is passed over, since some file systems
  // do.
  if (std::ranges::any_of(listing->names, names_an_ignore_file)) read_ignore_file(directory, sinks.on_warning);
  if (listing->error) sinks.on_warning({directory, *listing->error, true});
  if (std::ranges::any_of(listing->names, journal::names_a_write)) {
    WriteMet& met = writes_met_.emplace_back(directory);
    std::ranges::copy_if(listing->names, std::back_inserter(met.names), journal::names_a_write);
  }
  std::vector<Entry> entries;
  entries.reserve(listing->names.size());
  for (std::size_t at = 0; at < listing->names.size(); ++at) {
    Entry& entry = entries.emplace_back(std::move(listing->names[at]), listing->kinds[at]);
    if (at < listing->looked_at.size() && listing->looked_at[at] &&
        listing->looked_at[at]->kind == os::FileKind::File) {
      entry.size = listing->looked_at[at]->size;
    }
  }
  std::ranges::sort(entries, std::greater(), &Entry::name);
  frames_.push_back({directory, std::move(entries), outer_ignores});
  return true;
}

void ResumableWalk::close() {
  ignores_.resize(frames_.back().outer_ignores);
  frames_.pop_back();
  if (!frames_.empty()) names_.pop_back();
}

void ResumableWalk::read_ignore_file(const Path& directory, OnWarning on_warning) {
  const Path path = directory.join(Path(IgnoreFileName));
  if (!options_.gitignore || !os::is_file(path)) return;
  if (const Result<std::string> bytes = os::read_bytes(path)) {
    ignores_.push_back(parse_ignore(*bytes, names_.size()));
  } else {
    on_warning({path, bytes.error()});
  }
}

std::string broken_link_reason(const Path& entry) {
  const Result<os::Metadata> own = os::link_metadata(entry);
  if (!own) return own.error();
  return own->kind == os::FileKind::Link ? "broken symbolic link" : "cannot be read";
}

Result<void> collect_files_below_tracked(const Path& root, const Path& directory, WalkOptions options,
                                         DirectoryTracker& tracker, OnFile on_file, OnWarning on_warning) {
  TRY(ResumableWalk::below(root, directory, std::move(options))).finish(tracker, on_file, on_warning);
  return {};
}

}  // namespace tarvex_core
