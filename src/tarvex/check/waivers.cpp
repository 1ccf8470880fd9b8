#include "tarvex/check/waivers.hpp"

#include <iterator>

#include "base/os/files.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace tarvex {

using vlog_linter::ExternalWaivers;

base::Result<ExternalWaivers> external_waivers(std::span<const std::string> waiver_files,
                                               std::span<const tarvex_core::SharedConfig> configs) {
  std::vector<vlog_linter::NamedWaiverFile> named;
  for (const std::string& path : waiver_files)
    named.push_back({.path = base::Path(path), .directory = std::nullopt, .named_at = {}});
  for (const tarvex_core::SharedConfig& config : configs) {
    std::ranges::move(vlog_linter::configured_waiver_files(*config), std::back_inserter(named));
  }

  return vlog_linter::without_problems(vlog_linter::read_waiver_files(named, vlog_linter::Repeats::ReadOnce));
}

namespace {

// As the run names its files: a file that a configuration names, and so by its absolute path, is named from the
// working directory where it lies below it.
std::string shown(const base::Path& path) {
  if (!path.is_absolute()) return path.display();
  const std::optional<base::Path> below = path.strip_prefix(base::os::current_dir());
  return below && !below->empty() ? below->display() : path.display();
}

}  // namespace

std::vector<Report> dead_waivers(const ExternalWaivers& waivers, std::span<const Report> reports,
                                 std::span<const std::string_view> rules_run, std::vector<base::Path> walked) {
  if (waivers.directives.empty()) return {};
  vlog_linter::WaiverUse used;
  for (const Report& report : reports) used.merge(report.waivers_used);

  std::vector<Report> dead;
  for (vlog_linter::UnusedReport& unused : waivers.unused(used, rules_run, std::move(walked))) {
    dead.push_back({.name = shown(unused.path),
                    .lines = vlog_parser::LineIndex(unused.text),
                    .violations = std::move(unused.violations)});
  }
  return dead;
}

std::vector<base::Path> walked_directories(std::span<const std::string> arguments) {
  std::vector<base::Path> walked;
  for (const std::string& argument : arguments) {
    const base::Path path(argument);
    const base::Result<std::optional<base::os::Metadata>> found = base::os::metadata_if_any(path);
    if (found && *found && (*found)->kind == base::os::FileKind::Directory) {
      walked.push_back(base::normalize_under(base::os::current_dir(), path));
    }
  }
  return walked;
}

}  // namespace tarvex
