#include "tarvex/args.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace tarvex {
namespace {

using base::fail;
using base::Result;
using vlog_formatter::LineRange;

constexpr std::pair<std::string_view, bool Options::*> Flags[] = {
    {"--check", &Options::check},
    {"--diff", &Options::diff},
    {"--stdout", &Options::to_stdout},
    {"--no-gitignore", &Options::no_gitignore},
    {"--no-cache", &Options::no_cache},
    {"--no-config", &Options::no_config},
    {"--fix", &Options::fix},
    {"--unsafe-fixes", &Options::unsafe_fixes},
    {"--rules-doc", &Options::rules_doc},
};

Result<LineRange> parse_line_range(std::string_view piece, std::string_view whole) {
  if (piece.empty()) return fail(fmt::format("empty line range in `{}`", whole));
  const std::size_t dash = piece.find('-');
  const std::uint32_t first = TRY(vlog_formatter::range::number(piece.substr(0, dash), whole));
  if (dash == std::string_view::npos) return LineRange{first, first};
  return LineRange{first, TRY(vlog_formatter::range::number(piece.substr(dash + 1), whole))};
}

Result<std::vector<LineRange>> parse_line_ranges(std::string_view whole) {
  std::vector<LineRange> ranges;
  for (const std::string_view piece : base::split(whole, ',')) {
    ranges.push_back(TRY(parse_line_range(base::trim(piece), whole)));
  }
  for (const auto& [first, last] : ranges) {
    if (first == 0 || last == 0) return fail("line numbers start at 1");
    if (first > last) return fail(fmt::format("reversed line range: {}-{}", first, last));
  }
  return vlog_formatter::range::merged(ranges);
}

void append_rule_names(std::vector<std::string>& names, std::string_view value) {
  for (const std::string_view piece : base::split(value, ',')) {
    if (const std::string_view name = base::trim(piece); !name.empty()) names.emplace_back(name);
  }
}

struct Refusal {
  bool applies;
  std::string_view message;
};

Result<void> first_of(std::initializer_list<Refusal> refusals) {
  const Refusal* first = std::ranges::find_if(refusals, &Refusal::applies);
  if (first != refusals.end()) return fail(std::string(first->message));
  return {};
}

Result<void> check_combination(const Options& options) {
  const bool has_filelist = !options.filelists.empty();
  TRY(first_of({
      {options.diff && options.to_stdout, "--diff cannot be combined with --stdout"},
      {has_filelist && std::ranges::count(options.files, "-") > 0, "`-` cannot be combined with -f"},
      {has_filelist && !options.lines.empty(), "--lines needs a file, not a filelist"},
  }));
  if (options.command == Command::Check) {
    return first_of({
        {options.check, "--check is not valid for `tarvex check`"},
        {options.diff, "--diff is not valid for `tarvex check`"},
        {options.to_stdout, "--stdout is not valid for `tarvex check`"},
        {!options.lines.empty(), "--lines is not valid for `tarvex check`"},
        {options.unsafe_fixes && !options.fix, "--unsafe-fixes requires --fix"},
    });
  }
  return first_of({
      {options.fix, "--fix is only valid for `tarvex check`"},
      {options.unsafe_fixes, "--unsafe-fixes is only valid for `tarvex check`"},
      {!options.select.empty(), "--select is only valid for `tarvex check`"},
      {!options.ignore.empty(), "--ignore is only valid for `tarvex check`"},
      {!options.waiver_files.empty(), "--waiver-file is only valid for `tarvex check`"},
      {options.rules_doc, "--rules-doc is only valid for `tarvex check`"},
      {options.json && options.diff, "--output-format json cannot be combined with --diff"},
      {options.json && options.to_stdout, "--output-format json cannot be combined with --stdout"},
      {options.json && options.reads_stdin() && !options.check,
       "--output-format json requires --check when reading from stdin"},
  });
}

class ArgumentParser {
 public:
  explicit ArgumentParser(std::span<const std::string_view> arguments) : rest_(arguments) {}

  Result<Options> parse() && {
    if (!rest_.empty() && (rest_.front() == "check" || rest_.front() == "format")) {
      options_.command = take() == "check" ? Command::Check : Command::Format;
    }
    while (!rest_.empty()) {
      const std::string_view argument = take();
      if (argument == "-h" || argument == "--help") return Options{.command = Command::Help};
      if (argument == "-V" || argument == "--version") return Options{.command = Command::Version};
      if (argument.size() > 1 && argument.starts_with('-')) {
        TRY(option(argument));
      } else {
        options_.files.emplace_back(argument);
      }
    }

    const bool has_input = !options_.files.empty() || !options_.filelists.empty();
    if (options_.rules_doc && has_input) return fail("--rules-doc takes no files");
    if (!options_.rules_doc && !has_input) return fail("no input files (try `tarvex --help`)");
    if (!line_values_.empty()) options_.lines = TRY(parse_line_ranges(base::join(line_values_, ",")));
    TRY(check_combination(options_));
    return std::move(options_);
  }

 private:
  std::string_view take() { return std::exchange(rest_, rest_.subspan(1)).front(); }

  Result<void> option(std::string_view name) {
    if (const auto* flag = std::ranges::find(Flags, name, [](auto known) { return known.first; });
        flag != std::end(Flags)) {
      options_.*flag->second = true;
    } else if (name == "-f") {
      options_.filelists.emplace_back(TRY(value(name)));
    } else if (name == "--exclude") {
      options_.exclude.emplace_back(TRY(value(name)));
    } else if (name == "--stdin-filename") {
      options_.stdin_filename = TRY(path(name));
    } else if (name == "--cache-dir") {
      options_.cache_dir = TRY(path(name));
    } else if (name == "--threads") {
      options_.threads = TRY(number(name, "thread count"));
    } else if (name == "--lines") {
      line_values_.push_back(TRY(value(name)));
    } else if (name == "--line-length") {
      options_.format.line_length = TRY(bounded(name, "line length", tarvex_core::LineLengthBounds));
    } else if (name == "--indent") {
      options_.format.indent = TRY(bounded(name, "indent", tarvex_core::IndentBounds));
    } else if (name == "--style") {
      options_.format.style = TRY(tarvex_core::parse_style(TRY(value(name))));
    } else if (name == "--output-format") {
      const std::string_view word = TRY(value(name));
      if (word != "text" && word != "json") return fail(fmt::format("unknown output format: {} (text, json)", word));
      options_.json = word == "json";
    } else if (name == "--select") {
      append_rule_names(options_.select, TRY(value(name)));
    } else if (name == "--ignore") {
      append_rule_names(options_.ignore, TRY(value(name)));
    } else if (name == "--waiver-file") {
      options_.waiver_files.emplace_back(TRY(value(name)));
    } else {
      return fail(fmt::format("unknown option: {}", name));
    }
    return {};
  }

  Result<std::string_view> value(std::string_view option) {
    if (rest_.empty()) return fail(fmt::format("{} requires a value", option));
    return take();
  }

  Result<base::Path> path(std::string_view option) {
    const std::string_view text = TRY(value(option));
    if (text.empty()) return fail(fmt::format("{} requires a non-empty path", option));
    return text;
  }

  Result<std::uint64_t> number(std::string_view option, std::string_view meaning) {
    const std::string_view text = TRY(value(option));
    const std::optional<std::uint64_t> parsed = base::parse_unsigned(text);
    if (!parsed) return fail(fmt::format("invalid {}: {}", meaning, text));
    return *parsed;
  }

  // A flag takes what the configuration's key of the same name takes, and is refused in the same words.
  Result<std::size_t> bounded(std::string_view option, std::string_view meaning, tarvex_core::Bounds bounds) {
    return bounds.check(option, TRY(number(option, meaning)));
  }

  std::span<const std::string_view> rest_;
  Options options_;
  std::vector<std::string_view> line_values_;
};

}  // namespace

Result<Options> parse_arguments(std::span<const std::string_view> arguments) {
  return ArgumentParser(arguments).parse();
}

}  // namespace tarvex
