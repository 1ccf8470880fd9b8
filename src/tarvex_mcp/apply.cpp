#include "tarvex_mcp/apply.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/os/files.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_core/journal.hpp"
#include "tarvex_core/turn.hpp"
#include "tarvex_mcp/project/paths.hpp"

namespace tarvex_mcp::apply {
namespace {

namespace os = base::os;

struct Target {
  const Change* change;
  base::Path path;                     // where it is written: the canonical path that the location checks passed
  std::optional<os::Metadata> looked;  // when it was found holding what the tool read
};

base::Result<std::vector<Target>> located(std::span<const base::Path> roots, std::span<const Change> changes) {
  std::vector<Target> targets;
  for (const Change& change : changes) {
    const std::string native = change.path.display();
    if (!change.create) {
      const std::optional<base::Path> canonical = os::canonical(change.path);
      if (!canonical) return base::fail(fmt::format("`{}` no longer exists; nothing written.", native));
      if (!project::root_of(roots, *canonical)) {
        return base::fail(fmt::format("`{}` is outside every root; tarvex-mcp only writes inside its roots.", native));
      }
      targets.push_back({&change, *canonical});
      continue;
    }
    const std::optional<base::Path> parent = change.path.parent();
    const std::optional<base::Path> directory = parent ? os::canonical(*parent) : std::nullopt;
    const std::optional<std::string_view> name = change.path.file_name();
    if (!directory || !name || !project::root_of(roots, *directory)) {
      return base::fail(
          fmt::format("`{}` would be created outside every root; tarvex-mcp only writes inside its roots.", native));
    }
    if (os::link_metadata(change.path)) {
      return base::fail(fmt::format("`{}` already exists; nothing written.", project::relative(roots, change.path)));
    }
    targets.push_back({&change, directory->join(base::Path(*name))});
  }
  return targets;
}

base::Result<void> still_fresh(std::span<const base::Path> roots, Target& target) {
  const std::string shown = project::relative(roots, target.path);
  if (target.change->create) {
    if (os::link_metadata(target.path)) return base::fail(fmt::format("`{}` already exists; nothing written.", shown));
    return {};
  }
  const base::Result<os::Metadata> metadata = os::metadata(target.path);
  if (metadata && !tarvex_core::may_replace(target.path, *metadata)) {
    return base::fail(fmt::format("`{}` is read-only; nothing written.", shown));
  }
  base::Result<os::Metadata> looked = tarvex_core::look_and_compare(target.path, target.change->before);
  if (!looked) return base::fail(fmt::format("`{}` {}; nothing written.", shown, looked.error()));
  target.looked = *looked;
  return {};
}

std::string listed(std::span<const base::Path> roots, std::span<const Target> targets) {
  if (targets.empty()) return "nothing";
  std::vector<std::string> shown;
  for (const Target& target : targets) shown.push_back(project::relative(roots, target.path));
  return fmt::format("{}", fmt::join(shown, ", "));
}

// A file or a folder a write names, the root itself as `.`.
std::string shown(std::span<const base::Path> roots, const base::Path& path) {
  std::string relative = project::relative(roots, path);
  return relative.empty() ? std::string(".") : relative;
}

// Where the write failed, and that the files replaced before it have their old texts again, or which could not.
std::string failed(std::span<const base::Path> roots, std::span<const Target> targets,
                   const tarvex_core::journal::Failure& failure) {
  std::string message =
      fmt::format("written {} of {}: {}; failed on `{}`: {}", failure.replaced, targets.size(),
                  listed(roots, targets.first(failure.replaced)), shown(roots, failure.failed), failure.error);
  if (failure.replaced == 0) return message;
  if (failure.kept.empty()) return message + "; put back every file written, so nothing was kept.";
  for (const auto& [path, error] : failure.kept) {
    message +=
        fmt::format("; could not put back `{}` ({}), which keeps its new text", project::relative(roots, path), error);
  }
  return message + ".";
}

base::Result<tarvex_core::Leftovers> write_all(const os::FileLock& turn, std::span<const base::Path> roots,
                                               std::span<const Target> targets, tarvex_core::journal::Replace replace) {
  std::vector<tarvex_core::journal::Write> writes;
  writes.reserve(targets.size());
  for (const Target& target : targets) {
    const Change& change = *target.change;
    writes.push_back({.target = target.path,
                      .before = change.create ? std::nullopt : std::optional<std::string_view>(change.before),
                      .after = change.after,
                      .looked = target.looked});
  }
  base::Result<tarvex_core::Leftovers, tarvex_core::journal::Failure> written =
      tarvex_core::journal::write_all(turn, writes, replace);
  if (!written) return base::fail(failed(roots, targets, written.error()));
  return std::move(*written);
}

}  // namespace

base::Result<Plan> Plan::from_refactor(std::span<const Read> read, vlog_refactor::RefactorEdit edit) {
  std::map<base::Path, const std::string*> texts;
  for (const Read& entry : read) texts.try_emplace(entry.path, &entry.text);
  std::vector<base::Path> to_create = edit.new_files;
  std::ranges::sort(to_create);
  Plan plan{.warnings = std::move(edit.warnings)};
  for (vlog_refactor::FileEdits& file : edit.edits) {
    const bool create = std::ranges::binary_search(to_create, file.path);
    const auto text = texts.find(file.path);
    if (text == texts.end() && !create) {
      return base::fail(fmt::format("the edit names `{}`, which was not read", file.path.display()));
    }
    const std::string before = text == texts.end() ? std::string() : *text->second;
    base::Result<std::string> after = vlog_refactor::apply_checked(before, file.edits);
    if (!after) return base::fail(fmt::format("the edit does not fit `{}`: {}", file.path.display(), after.error()));
    plan.changes.push_back(
        {.path = std::move(file.path), .before = before, .after = std::move(*after), .create = create});
  }
  return plan;
}

base::Result<Written> run(std::span<const base::Path> roots, tarvex_core::Waits& waits,
                          std::span<const Change> changes) {
  return run(roots, waits, changes, [](tarvex_core::StagedWrite& staged) { return staged.commit(); });
}

base::Result<Written> run(std::span<const base::Path> roots, tarvex_core::Waits& waits, std::span<const Change> changes,
                          tarvex_core::journal::Replace replace) {
  // Writers of a file take turns, and a write looks at its targets only once it has its turn: another's write that
  // ended meanwhile shows as a change since the tool read them. The turn is that of each target's directory, and of
  // the journal's.
  const auto writes = [](const Change& change) { return change.create || change.after != change.before; };
  const Change* first_written = nullptr;
  for (const Change& change : changes) {
    if (writes(change) && (!first_written || change.path < first_written->path)) first_written = &change;
  }
  std::optional<tarvex_core::Turn> turn;
  base::Path journal_directory;
  if (first_written) {
    const base::Path& first = first_written->path;
    const std::optional<base::Path> directory =
        tarvex_core::journal::directory_for(roots, os::canonical(first).value_or(first));
    journal_directory = directory.value_or(roots.empty() ? base::Path() : roots.front());
    std::vector<base::Path> directories{journal_directory};
    for (const Change& change : changes) {
      // One that no directory would hold, or that lies outside every root, is refused below: no lock file is made
      // for it where the agent does not write.
      const std::optional<base::Path> directory = tarvex_core::lock_directory_of(change.path);
      if (writes(change) && directory && project::root_of(roots, *directory)) directories.push_back(*directory);
    }
    base::Result<tarvex_core::Turn> taken = tarvex_core::take_writers_turn(directories, waits);
    if (!taken) return base::fail(fmt::format("{}; nothing written.", taken.error()));
    turn.emplace(std::move(*taken));
  }
  const std::vector<Target> targets = TRY(located(roots, changes));
  std::vector<Target> to_write;
  for (const Target& target : targets) {
    if (writes(*target.change)) to_write.push_back(target);
  }
  std::ranges::stable_sort(to_write, [](const Target& a, const Target& b) { return a.change->path < b.change->path; });
  for (Target& target : to_write) TRY(still_fresh(roots, target));
  tarvex_core::Leftovers left;
  if (turn) {
    left = TRY(write_all(turn->of(journal_directory), roots, to_write, replace));
    std::ranges::move(turn->end(), std::back_inserter(left));
  }

  Written written;
  for (const tarvex_core::Leftover& leftover : left) {
    written.leftovers.push_back(leftover.sentence(fmt::format("`{}`", shown(roots, leftover.path))));
  }
  for (const Target& target : targets) {
    const Change& change = *target.change;
    std::vector<std::string>& list = change.create                   ? written.created
                                     : change.after != change.before ? written.changed
                                                                     : written.unchanged;
    list.push_back(project::relative(roots, target.path));
  }
  for (std::vector<std::string>* list : {&written.changed, &written.created, &written.unchanged}) {
    std::ranges::sort(*list);
  }
  return written;
}

}  // namespace tarvex_mcp::apply
