// Waiver files: lines of `waive --rule=<name> [--line=5-9] [--location=gen/*.sv]`, which silence findings in
// sources that nobody may edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_linter/violation.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/span.hpp"

namespace tarvex_core {
struct FileConfig;
}  // namespace tarvex_core

namespace vlog_linter {

// Which directives of an ExternalWaivers have met a file of their location, and which have waived a finding.
// Each thread marks its own.
class WaiverUse {
 public:
  void meet(std::size_t directive) { set(met_, directive); }
  void mark(std::size_t directive);
  bool is_met(std::size_t directive) const { return is_set(met_, directive); }
  bool is_used(std::size_t directive) const { return is_set(used_, directive); }
  void merge(const WaiverUse& other);

 private:
  static void set(std::vector<bool>& flags, std::size_t directive);
  static bool is_set(const std::vector<bool>& flags, std::size_t directive) {
    return directive < flags.size() && flags[directive];
  }

  std::vector<bool> met_;
  std::vector<bool> used_;
};

// The `unused-waiver` findings of one waiver file; their ranges point into `text`.
struct UnusedReport {
  base::Path path;
  std::string text;
  std::vector<Violation> violations;
};

struct WaiverFile;

// The waiver files of a run. Once they are read, all threads share them.
struct ExternalWaivers {
  struct Source {
    base::Path path;
    std::string text;
    // Absolute: those of the configurations that name the file. A location matches a path below one of them as well
    // as the path as given, so a configuration's waivers hold wherever the run starts.
    std::vector<base::Path> directories;
  };

  struct Directive {
    std::string_view rule;  // the registry's own text
    std::optional<std::string> location;
    std::uint32_t first_line = 1;
    std::uint32_t last_line = UINT32_MAX;
    std::size_t source = 0;
    vlog_parser::TextRange range;  // its line in that source
  };

  // Which directives may waive a finding of a file, or meet it, so that a file costs a look-up by its name however
  // many directives there are. `read` and `absorb` keep it.
  struct Index {
    std::unordered_map<std::string_view, std::vector<std::size_t>> unlocated;  // by rule
    // Those with a location, by the file name that it ends in, or with a `*` in that name.
    std::unordered_map<std::string, std::vector<std::size_t>> by_file_name;
    std::vector<std::size_t> by_pattern;
  };

  std::vector<Source> sources;
  std::vector<Directive> directives;
  // What a relative path of a linted file is relative to, where a source has directories.
  base::Path working_directory;
  Index index;

  // Fails with "{path}: {reason}" when the file cannot be read.
  static base::Result<WaiverFile> read(const base::Path& path);
  static WaiverFile read(const base::Path& path, std::string text);

  void absorb(ExternalWaivers other);
  void reindex();

  // For each finding of one linted file, whether a directive waives it; every directive that does is marked, and
  // every one whose location the path matches is met. Without a `path`, a directive with a location waives nothing.
  std::vector<bool> waive(std::span<const Violation> findings, const vlog_parser::LineIndex& lines,
                          const std::optional<base::Path>& path, WaiverUse& use) const;
  // Those of the directives that may waive one of the findings or meet the path, ascending.
  std::vector<std::size_t> candidates(std::span<const Violation> findings, const std::optional<base::Path>& path) const;

  // The directives that waived nothing although their rule ran, for each file that has any. There are none unless
  // `unused-waiver` ran too. Which directives a run judges depends on what it knows of the files it left out:
  // - Without `walked`: every directive without a location, and one with a location once it met a file there.
  // - With `walked`, the directories that the run walked whole (absolute; none for named files or standard input):
  //   a file that configurations name only when those hold every directory of them, and then every directive of
  //   it, for any file below may need any of them; a file that no configuration names as without `walked`.
  std::vector<UnusedReport> unused(const WaiverUse& use, std::span<const std::string_view> rules_run,
                                   const std::optional<std::vector<base::Path>>& walked = std::nullopt) const;
};

// A bad line gives a problem and no directive; the other lines still count.
struct WaiverFile {
  ExternalWaivers waivers;
  std::vector<std::string> problems;  // "{path}:{line}: {message}"
};

// The waiver files of a lint run, in the order named, as every program reads them. A file that cannot be read is
// one problem, "{path}: {reason}", and so is each bad line of one that can; the other lines of that file still hold.
struct WaiverFiles {
  ExternalWaivers waivers;  // its sources are the files read, each with the text it was read with
  std::vector<std::string> problems;
};

// Whether a file named twice is read twice (its directives then count twice) or once, by its canonical path.
enum class Repeats : std::uint8_t { ReadEach, ReadOnce };

// A waiver file as a run names it: the directory of the configuration that names it, if one does, and where that
// configuration names it, "{file}:{line}" of its entry, or nothing for a file that a command line or an editor names.
// A file that cannot be read is told there: "{named at}: {path}: {reason}".
struct NamedWaiverFile {
  base::Path path;
  std::optional<base::Path> directory;
  std::string named_at;
};

WaiverFiles read_waiver_files(std::span<const NamedWaiverFile> named, Repeats repeats);
// Files that no configuration names, such as those of the command line.
WaiverFiles read_waiver_files(std::span<const base::Path> paths, Repeats repeats);
// Those of a configuration, which are named in its directory.
std::vector<NamedWaiverFile> configured_waiver_files(const tarvex_core::FileConfig& config);

// For a run that a bad waiver file refuses: the first problem, else the waivers.
base::Result<ExternalWaivers> without_problems(WaiverFiles files);

}  // namespace vlog_linter
