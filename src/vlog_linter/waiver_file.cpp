#include "vlog_linter/waiver_file.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/config.hpp"
#include "tarvex_core/patterns.hpp"
#include "vlog_linter/registry.hpp"
#include "vlog_linter/waived_lines.hpp"

namespace vlog_linter {
namespace {

using base::fail;
using base::Result;
using Directive = ExternalWaivers::Directive;

Result<void> set_rule(Directive& directive, std::string_view value) {
  if (const Rule* rule = rule_by_name(value)) {
    directive.rule = rule->name;
    return {};
  }
  if (!severity_of(value)) return fail(fmt::format("unknown rule `{}`", value));
  return fail(fmt::format("`--rule={}` names a severity class; a waiver names one rule at a time", value));
}

std::optional<std::uint32_t> line_number(std::string_view text) {
  const auto number = base::parse_unsigned(text);
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return *number;
}

Result<void> set_lines(Directive& directive, std::string_view value) {
  std::optional<std::string_view> rest = value;
  const auto first = line_number(base::take_piece(rest, "-"));
  const auto last = rest ? line_number(*rest) : first;
  if (!first || !last) {
    return fail(fmt::format("`--line={}` is not a line or a line range (`--line=5`, `--line=5-9`)", value));
  }
  if (*first == 0) return fail(fmt::format("`--line={}` starts at 0; lines are numbered from 1", value));
  if (*last < *first) return fail(fmt::format("`--line={}` counts backwards", value));
  directive.first_line = *first;
  directive.last_line = *last;
  return {};
}

std::optional<std::string_view> regex_syntax_in(std::string_view value) {
  if (value.contains(".*")) return ".*";
  if (value.contains(".+")) return ".+";
  const std::size_t found = value.find_first_of(R"(\^$[]()|?+{})");
  return found == std::string_view::npos ? std::nullopt : std::optional(value.substr(found, 1));
}

// Taken literally, a regular expression would match no file, and nobody would know why.
Result<void> set_location(Directive& directive, std::string_view value) {
  if (const auto syntax = regex_syntax_in(value)) {
    return fail(fmt::format(
        "`--location={}` looks like a regular expression (`{}`); tarvex matches a location the way `--exclude` does — "
        "`*` stands for any run of characters within one path component, a pattern with `/` matches a path suffix and "
        "one without matches the file name, and nothing else is a metacharacter",
        value, *syntax));
  }
  directive.location = value;
  return {};
}

struct Option {
  std::string_view name;
  Result<void> (*set)(Directive&, std::string_view value);
};

constexpr Option Options[] = {{"--rule", set_rule}, {"--line", set_lines}, {"--location", set_location}};

// Reads one `--name=value`, and returns the name.
Result<std::string_view> read_option(Directive& directive, std::string_view word) {
  std::optional<std::string_view> value = word;
  const std::string_view name = base::take_piece(value, "=");
  if (name == "--regex") return fail("`--regex` is not supported; waive by `--line` or `--location`");
  const Option* option = std::ranges::find(Options, name, &Option::name);
  if (option == std::end(Options)) {
    return fail(fmt::format("unknown option `{}` (the options are `--rule`, `--line` and `--location`)", name));
  }
  if (!value) return fail(fmt::format("`{0}` takes a value: write `{0}=<value>`", name));
  if (value->empty()) return fail(fmt::format("`{}` has an empty value", name));
  TRY(option->set(directive, *value));
  return name;
}

Result<Directive> read_directive(std::span<const std::string_view> words) {
  if (words.front() != "waive") return fail(fmt::format("expected a `waive` directive, found `{}`", words.front()));
  Directive directive;
  std::vector<std::string_view> given;
  for (const std::string_view word : words.subspan(1)) {
    const std::string_view name = TRY(read_option(directive, word));
    if (std::ranges::count(given, name) > 0) return fail(fmt::format("`{}` is given twice", name));
    given.push_back(name);
  }
  if (directive.rule.empty()) return fail("`waive` needs a `--rule=<rule-name>`");
  return directive;
}

// Files that were joined with `cat` have a byte order mark on a later line too.
std::vector<std::string_view> words_of(std::string_view line) {
  line = base::trim_start(line);
  while (base::consume_prefix(line, base::ByteOrderMark)) line = base::trim_start(line);
  return line.starts_with('#') ? std::vector<std::string_view>{} : base::split_at_white_space(line);
}

// Which directives of a waiver file a run tells of when they waived nothing.
enum class Judged : std::uint8_t { All, WhereMet, None };

}  // namespace

void WaiverUse::set(std::vector<bool>& flags, std::size_t directive) {
  if (directive >= flags.size()) flags.resize(directive + 1);
  flags[directive] = true;
}

void WaiverUse::mark(std::size_t directive) {
  meet(directive);
  set(used_, directive);
}

void WaiverUse::merge(const WaiverUse& other) {
  for (std::size_t directive = 0; directive < other.met_.size(); ++directive) {
    if (other.is_met(directive)) meet(directive);
    if (other.is_used(directive)) mark(directive);
  }
}

Result<WaiverFile> ExternalWaivers::read(const base::Path& path) {
  Result<std::string> text = base::os::read_text(path);
  if (!text) return fail(fmt::format("{}: {}", path.display(), text.error()));
  return read(path, std::move(*text));
}

WaiverFile ExternalWaivers::read(const base::Path& path, std::string text) {
  WaiverFile file;
  for (std::size_t number = 0; std::string_view line : base::split(text, '\n')) {
    ++number;
    line = line.substr(0, line.find_last_not_of('\r') + 1);
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    if (Result<Directive> directive = read_directive(words)) {
      const auto start = static_cast<std::uint32_t>(line.data() - text.data());
      directive->range = {start, static_cast<std::uint32_t>(start + line.size())};
      file.waivers.directives.push_back(std::move(*directive));
    } else {
      file.problems.push_back(fmt::format("{}:{}: {}", path.display(), number, directive.error()));
    }
  }
  file.waivers.sources.push_back({path, std::move(text)});
  file.waivers.reindex();
  return file;
}

void ExternalWaivers::absorb(ExternalWaivers other) {
  if (working_directory.empty()) working_directory = std::move(other.working_directory);
  for (Directive& directive : other.directives) {
    directive.source += sources.size();
    directives.push_back(std::move(directive));
  }
  std::ranges::move(other.sources, std::back_inserter(sources));
  reindex();
}

void ExternalWaivers::reindex() {
  index = {};
  for (std::size_t i = 0; i < directives.size(); ++i) {
    const Directive& directive = directives[i];
    if (!directive.location) {
      index.unlocated[directive.rule].push_back(i);
    } else if (const std::optional<std::string_view> name = tarvex_core::last_name(*directive.location)) {
      if (name->contains('*')) {
        index.by_pattern.push_back(i);
      } else {
        index.by_file_name[std::string(*name)].push_back(i);
      }
    }
  }
}

std::vector<std::size_t> ExternalWaivers::candidates(std::span<const Violation> findings,
                                                     const std::optional<base::Path>& path) const {
  std::vector<std::size_t> found;
  const auto add = [&](const std::vector<std::size_t>& more) { found.insert(found.end(), more.begin(), more.end()); };
  std::vector<std::string_view> rules;
  for (const Violation& finding : findings) rules.push_back(finding.rule);
  std::ranges::sort(rules);
  rules.erase(std::ranges::unique(rules).begin(), rules.end());
  for (const std::string_view rule : rules) {
    if (const auto known = index.unlocated.find(rule); known != index.unlocated.end()) add(known->second);
  }
  if (path) {
    if (const std::optional<std::string_view> name = path->file_name()) {
      if (const auto known = index.by_file_name.find(std::string(*name)); known != index.by_file_name.end()) {
        add(known->second);
      }
    }
    add(index.by_pattern);
  }
  // In the order of the directives, as each of them was once tried against every file.
  std::ranges::sort(found);
  return found;
}

std::vector<bool> ExternalWaivers::waive(std::span<const Violation> findings, const vlog_parser::LineIndex& lines,
                                         const std::optional<base::Path>& path, WaiverUse& use) const {
  WaivedLines waived(findings, lines);
  std::optional<base::Path> absolute;
  const auto at_location = [&](const Directive& directive) {
    if (!directive.location) return true;
    if (!path) return false;
    if (tarvex_core::matches_pattern(*path, *directive.location)) return true;
    for (const base::Path& directory : sources[directive.source].directories) {
      if (!absolute) absolute = base::normalize_under(working_directory, *path);
      const std::optional<base::Path> below = absolute->strip_prefix(directory);
      if (below && tarvex_core::matches_pattern(*below, *directive.location)) return true;
    }
    return false;
  };
  for (const std::size_t i : candidates(findings, path)) {
    const Directive& directive = directives[i];
    const WaivedLines::Run run = waived.find(directive.rule, directive.first_line, directive.last_line);
    if (run.empty()) {
      // Once met, a directive is judged; matching it again against every file would tell nothing more.
      if (!use.is_met(i) && at_location(directive)) use.meet(i);
      continue;
    }
    if (!at_location(directive)) continue;
    waived.waive(run);
    use.mark(i);
  }
  return waived.flags();
}

std::vector<UnusedReport> ExternalWaivers::unused(const WaiverUse& use, std::span<const std::string_view> rules_run,
                                                  const std::optional<std::vector<base::Path>>& walked) const {
  const auto ran = [&](std::string_view rule) { return std::ranges::find(rules_run, rule) != rules_run.end(); };
  if (!ran(rules::UnusedWaiver.name)) return {};

  const auto walked_whole = [&](const base::Path& directory) {
    return std::ranges::any_of(*walked, [&](const base::Path& root) { return directory.starts_with(root); });
  };
  std::vector<Judged> judged(sources.size(), Judged::WhereMet);
  for (std::size_t i = 0; walked && i < sources.size(); ++i) {
    if (sources[i].directories.empty()) continue;
    judged[i] = std::ranges::all_of(sources[i].directories, walked_whole) ? Judged::All : Judged::None;
  }
  const auto is_judged = [&](std::size_t i) {
    switch (judged[directives[i].source]) {
      case Judged::All:
        return true;
      case Judged::WhereMet:
        return !directives[i].location || use.is_met(i);
      case Judged::None:
        return false;
    }
    return false;
  };

  std::vector<std::vector<Violation>> by_source(sources.size());
  for (std::size_t i = 0; i < directives.size(); ++i) {
    const Directive& directive = directives[i];
    if (use.is_used(i) || !ran(directive.rule) || !is_judged(i)) continue;
    Findings(rules::UnusedWaiver, by_source[directive.source])
        .report(directive.range, fmt::format("unused waiver for `{}`", directive.rule));
  }
  std::vector<UnusedReport> reports;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!by_source[i].empty()) reports.push_back({sources[i].path, sources[i].text, std::move(by_source[i])});
  }
  return reports;
}

WaiverFiles read_waiver_files(std::span<const NamedWaiverFile> named, Repeats repeats) {
  WaiverFiles files;
  // Each file met, and the source it gave when it could be read.
  struct Met {
    base::Path canonical;
    std::optional<std::size_t> source;
  };
  std::vector<Met> met;
  for (const auto& [path, directory, named_at] : named) {
    if (directory && files.waivers.working_directory.empty()) files.waivers.working_directory = base::os::current_dir();
    if (repeats == Repeats::ReadOnce) {
      base::Path canonical = base::os::canonical(path).value_or(path);
      if (const auto seen = std::ranges::find(met, canonical, &Met::canonical); seen != met.end()) {
        // Named again by another configuration, whose directory counts as well.
        if (seen->source && directory) {
          std::vector<base::Path>& directories = files.waivers.sources[*seen->source].directories;
          if (std::ranges::find(directories, *directory) == directories.end()) directories.push_back(*directory);
        }
        continue;
      }
      met.push_back({std::move(canonical), std::nullopt});
    }
    base::Result<WaiverFile> file = ExternalWaivers::read(path);
    if (!file) {
      files.problems.push_back(named_at.empty() ? std::move(file).error()
                                                : fmt::format("{}: {}", named_at, file.error()));
      continue;
    }
    if (directory) file->waivers.sources.front().directories.push_back(*directory);
    if (repeats == Repeats::ReadOnce) met.back().source = files.waivers.sources.size();
    std::ranges::move(file->problems, std::back_inserter(files.problems));
    files.waivers.absorb(std::move(file->waivers));
  }
  return files;
}

WaiverFiles read_waiver_files(std::span<const base::Path> paths, Repeats repeats) {
  std::vector<NamedWaiverFile> named;
  for (const base::Path& path : paths) named.push_back({.path = path, .directory = std::nullopt, .named_at = {}});
  return read_waiver_files(named, repeats);
}

std::vector<NamedWaiverFile> configured_waiver_files(const tarvex_core::FileConfig& config) {
  std::vector<NamedWaiverFile> named;
  if (!config.waivers) return named;
  const std::optional<base::Path> directory = config.path ? config.path->parent() : std::nullopt;
  for (const base::Path& path : *config.waivers) {
    named.push_back({.path = path, .directory = directory, .named_at = config.place_of(config.lines.waivers)});
  }
  return named;
}

base::Result<ExternalWaivers> without_problems(WaiverFiles files) {
  if (!files.problems.empty()) return base::fail(std::move(files.problems.front()));
  return std::move(files.waivers);
}

}  // namespace vlog_linter
