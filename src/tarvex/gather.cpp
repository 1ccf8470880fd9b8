#include "tarvex/gather.hpp"

#include <span>
#include <unordered_set>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "base/text.hpp"
#include "tarvex_core/canonical.hpp"
#include "tarvex_core/filelist.hpp"
#include "tarvex_core/journal.hpp"
#include "tarvex_core/walk.hpp"
#include "tarvex_settings/formatter_config.hpp"

namespace tarvex {
namespace {

namespace os = base::os;
using base::fail;
using base::Path;
using base::Result;
using tarvex_core::SharedConfig;

Settings settings_from(SharedConfig project, const Options& options) {
  const vlog_formatter::Config formatter = tarvex_settings::formatter_config(options.format.over(project->format));
  return {.project = std::move(project), .formatter = formatter};
}

class Gatherer {
 public:
  Gatherer(const Options& options, Console& console, tarvex_core::Waits& waits)
      : options_(options),
        console_(console),
        discovery_(!options.no_config),
        recovery_(
            {}, waits,
            [this](const Path& directory) {
              console_.warning(fmt::format("waiting for another program's write in {} to end", directory.display()));
            }),
        may_repeat_(options.files.size() > 1 || !options.filelists.empty()) {}

  Result<std::vector<Job>> gather() && {
    for (const std::string& argument : options_.files) TRY(add_argument(argument));
    for (const std::string& filelist : options_.filelists) TRY(add_filelist(filelist));
    if (jobs_.empty()) {
      return fail(
          fmt::format("no Verilog files found (extensions: {})", base::join(tarvex_core::SourceExtensions, ", ")));
    }
    if (may_repeat_) drop_repeats();
    for (Job& job : jobs_) job.settings = settings_from(TRY(discovery_.for_file(job.path)), options_);
    return std::move(jobs_);
  }

 private:
  Result<void> add_argument(const Path& path) {
    if (path.bytes() == "-") return fail("`-` cannot be combined with file arguments");
    const Result<std::optional<os::Metadata>> found = os::metadata_if_any(path);
    if (found && *found && (*found)->kind == os::FileKind::Directory) return add_directory(path);

    TRY(discovery_.for_file(path));
    // The system refuses a longer name before it looks at the disk: that the file is missing would be a guess.
    if (!found && !base::fits_system(path.bytes())) return fail(base::too_long_for_a_path(path.display()));
    if (!found) return fail(fmt::format("{}: {}", path.display(), found.error()));
    if (!*found) return fail(fmt::format("{}: no such file or directory", path.display()));
    // A FIFO or a device is no source, and replacing one would put a plain file in its place.
    if ((*found)->kind != os::FileKind::File) return fail(fmt::format("{}: {}", path.display(), os::NotARegularFile));
    look_above(path);
    add(path, (*found)->size);
    return {};
  }

  // A write of several files that ended with its process is finished or undone before any of them is read, and one
  // in progress is waited for: its journal stands in the file's directory or one above it.
  void look_above(const Path& file) {
    const Path directory = file.parent().value_or(Path());
    if (!looked_from_.insert(directory).second) return;
    const std::optional<Path> canonical = os::canonical(directory.empty() ? Path(".") : directory);
    if (canonical) recovery_.above(*canonical);
    tell_recovered();
  }

  void tell_recovered() {
    for (const std::string& done : recovery_.take_said()) console_.warning(done);
  }

  Result<void> add_directory(const Path& path) {
    if (!options_.lines.empty()) return fail(fmt::format("--lines needs a file, not a directory: {}", path.display()));
    // A write of several files that ended with its process is finished or undone before any of its files is read,
    // and one in progress is waited for: above the root here, below it as the walk meets them.
    if (const std::optional<Path> canonical = os::canonical(path)) {
      if (const std::optional<Path> parent = canonical->parent()) recovery_.above(*parent);
      tell_recovered();
    }
    // The pool looks up the files' sizes on all its workers, so the walk need not look at each file.
    tarvex_core::WalkOptions walk{.excludes = options_.exclude, .gitignore = !options_.no_gitignore, .sizes = false};
    if (const SharedConfig project = TRY(discovery_.for_dir(path)); project->exclude) {
      walk.excludes.insert(walk.excludes.end(), project->exclude->begin(), project->exclude->end());
    }
    const std::size_t before = jobs_.size();
    if (walk_once(path, walk)) {
      // What the writes below put in place or took away was not there for the walk, which is rare enough to walk
      // again.
      jobs_.resize(before);
      walk_once(path, std::move(walk));
    }
    return {};
  }

  // Whether a write of several files was met in a directory it listed, and finished or waited for.
  bool walk_once(const Path& path, tarvex_core::WalkOptions walk) {
    tarvex_core::DirectoryTracker tracker;
    tarvex_core::ResumableWalk walker(path, std::move(walk));
    walker.finish(
        tracker, [&](tarvex_core::WalkedFile file) { add(std::move(file.path), file.size); },
        [&](const tarvex_core::WalkWarning& warning) {
          if (warning.unlisted) {
            jobs_.push_back({.path = warning.path, .size = 0, .unread = "cannot read the folder: " + warning.message});
          } else {
            console_.warning(warning.to_string());
          }
        });
    may_repeat_ = may_repeat_ || walker.reached_a_linked_file();
    const std::size_t met = recovery_.writes_met();
    for (const tarvex_core::ResumableWalk::WriteMet& write : walker.writes_met()) {
      if (const std::optional<Path> canonical = os::canonical(write.directory)) {
        recovery_.listed(*canonical, write.names);
      }
    }
    tell_recovered();
    return recovery_.writes_met() != met;
  }

  Result<void> add_filelist(const Path& path) {
    const tarvex_core::Filelist filelist = TRY(tarvex_core::read_filelist(path));
    for (const std::string& warning : filelist.warnings) console_.warning(warning);
    for (const Path& file : filelist.files) {
      look_above(file);
      add(file, std::nullopt);
    }
    return {};
  }

  void add(Path path, std::optional<std::uint64_t> size) { jobs_.push_back({.path = std::move(path), .size = size}); }

  // The first name that reaches a file stays.
  void drop_repeats() {
    tarvex_core::CanonicalPaths canonical;
    std::unordered_set<Path> seen;
    std::erase_if(jobs_, [&](const Job& job) { return !seen.insert(canonical.identity(job.path)).second; });
  }

  const Options& options_;
  Console& console_;
  tarvex_core::Discovery discovery_;
  tarvex_core::journal::Recovery recovery_;
  std::unordered_set<Path> looked_from_;  // the directories of named files, as they were named
  std::vector<Job> jobs_;
  // Whether a file may have been reached twice: one walk enters each directory once, so there only a link to a file
  // can lead to it again, and canonical paths, which cost more than the rest of the gathering, are worked out only
  // when the files come from more than one argument, or from a filelist, or a walk met such a link.
  bool may_repeat_;
};

}  // namespace

Result<std::string> Job::read() const {
  if (unread) return fail(*unread);
  return os::read_text(path);
}

Result<std::vector<Job>> gather(const Options& options, Console& console, tarvex_core::Waits& waits) {
  return Gatherer(options, console, waits).gather();
}

Result<StdinInput> read_stdin(const Options& options) {
  tarvex_core::Discovery discovery(!options.no_config);
  const SharedConfig project =
      TRY(options.stdin_filename ? discovery.for_file(*options.stdin_filename) : discovery.for_dir("."));
  return StdinInput{.settings = settings_from(project, options), .text = os::read_stdin_text()};
}

}  // namespace tarvex
