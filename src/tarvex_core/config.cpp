#include "tarvex_core/config.hpp"

#include <algorithm>
#include <map>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "tarvex_core/toml.hpp"

namespace tarvex_core {
namespace {

using base::fail;
using base::Path;
using base::Result;

enum class Table { Top, Format, Lint, Rule };

std::vector<std::string_view> keys_of(Table table) {
  if (table == Table::Top) return {"line-length", "indent", "exclude", "filelist"};
  if (table == Table::Lint) return {"select", "ignore", "waivers"};
  std::vector<std::string_view> keys{"style"};
  for (const LayoutKey& key : LayoutKeys) keys.push_back(key.name);
  keys.insert(keys.end(), {"connection-align-min", "uvm-utils-indent"});
  return keys;
}

std::string_view place_of(Table table) {
  if (table == Table::Top) return "at the top level";
  return table == Table::Format ? "in `[format]`" : "in `[lint]`";
}

Result<std::string_view> layout_word(const LayoutKey& key, const toml::Entry& entry) {
  const std::string_view word = TRY(entry.string());
  if (const FormatSettings::Word known = key.parse(word)) return *known;
  return fail(fmt::format("`{}`: `{}` is not one of {}", key.name, word, base::join(key.words, ", ")));
}

class ConfigReader {
 public:
  explicit ConfigReader(const Path& path) : config_{.path = path}, directory_(path.parent().value_or(Path())) {}

  // Takes a blank line, a header or a whole entry off `lines`.
  Result<void> take_next(std::span<const std::string_view>& lines, std::size_t line_number) {
    const std::string_view line = toml::trim_blanks(toml::without_comment(lines.front()));
    if (line.empty() || line.starts_with('[')) {
      lines = lines.subspan(1);
      return line.empty() ? Result<void>() : open_table(line, line_number);
    }
    const toml::Entry entry = TRY(toml::Entry::take(lines));
    if (table_ == Table::Rule) {
      config_.lint_options.push_back({std::string(rule_), std::string(entry.key), entry.raw, line_number});
      return {};
    }
    TRY(claim(entry.key, line_number));
    return set(entry);
  }

  FileConfig finish() && {
    const auto line_of = [&](std::string_view key) {
      const auto found = line_of_key_.find(key);
      return found == line_of_key_.end() ? 0 : found->second;
    };
    config_.lines = {.select = line_of("select"), .ignore = line_of("ignore"), .waivers = line_of("waivers")};
    return std::move(config_);
  }

 private:
  Result<void> open_table(std::string_view header, std::size_t line_number) {
    if (!header.ends_with(']')) return fail(toml::malformed(header));
    std::string_view name = toml::trim_blanks(header.substr(1, header.size() - 2));
    TRY(claim_table(name, line_number));
    if (name == "format") {
      table_ = Table::Format;
    } else if (name == "lint") {
      table_ = Table::Lint;
    } else if (base::consume_prefix(name, "lint.") && toml::is_bare_name(name)) {
      table_ = Table::Rule;
      rule_ = name;
    } else {
      return fail(
          fmt::format("unknown table `{}` (the tables are `[format]`, `[lint]` and `[lint.<rule-name>]`)", header));
    }
    return {};
  }

  // A table is defined once; what its second header would add belongs in the first.
  Result<void> claim_table(std::string_view name, std::size_t line_number) {
    const auto [first, is_new] = line_of_table_.emplace(name, line_number);
    if (!is_new) return fail(fmt::format("`[{}]` is defined twice (first on line {})", name, first->second));
    return {};
  }

  Result<void> claim(std::string_view key, std::size_t line_number) {
    const std::vector<std::string_view> keys = keys_of(table_);
    if (std::ranges::find(keys, key) == keys.end()) {
      return fail(
          fmt::format("unknown key `{}` {} (the keys there are {})", key, place_of(table_), base::join(keys, ", ")));
    }
    const auto [first, is_new] = line_of_key_.emplace(key, line_number);
    if (!is_new) return fail(fmt::format("`{}` is set twice (first on line {})", key, first->second));
    return {};
  }

  // No two tables have a key of the same name.
  Result<void> set(const toml::Entry& entry) {
    FormatSettings& format = config_.format;
    const std::string_view key = entry.key;
    if (key == "line-length") format.line_length = TRY(LineLengthBounds.check(key, TRY(entry.integer())));
    if (key == "indent") format.indent = TRY(IndentBounds.check(key, TRY(entry.integer())));
    if (key == "exclude") config_.exclude = TRY(entry.list());
    if (key == "filelist") config_.filelist = TRY(resolve(key, TRY(entry.string())));
    if (key == "style") format.style = TRY(parse_style(TRY(entry.string())));
    for (const LayoutKey& layout : LayoutKeys) {
      if (key == layout.name) format.*layout.field = TRY(layout_word(layout, entry));
    }
    if (key == "connection-align-min")
      format.connection_align_min = TRY(ConnectionAlignMinBounds.check(key, TRY(entry.integer())));
    if (key == "uvm-utils-indent") format.uvm_utils_indent = TRY(entry.boolean());
    if (key == "select") config_.select = TRY(entry.list());
    if (key == "ignore") config_.ignore = TRY(entry.list());
    if (key == "waivers") config_.waivers = TRY(paths(entry));
    return {};
  }

  Result<Path> resolve(std::string_view key, std::string_view written) const {
    if (written.empty()) return fail(fmt::format("`{}` requires a non-empty path", key));
    return base::os::resolve(directory_, written);
  }

  Result<std::vector<Path>> paths(const toml::Entry& entry) const {
    std::vector<Path> paths;
    for (const std::string& written : TRY(entry.list())) paths.push_back(TRY(resolve(entry.key, written)));
    return paths;
  }

  FileConfig config_;
  Path directory_;
  Table table_ = Table::Top;
  std::string_view rule_;
  std::map<std::string_view, std::size_t> line_of_key_;
  std::map<std::string_view, std::size_t> line_of_table_;
};

}  // namespace

std::string FileConfig::place_of(std::size_t line) const {
  return line == 0 ? display_path() : fmt::format("{}:{}", display_path(), line);
}

Result<FileConfig, ConfigProblem> parse_config(std::string_view text, const Path& path) {
  const std::vector<std::string_view> lines = base::file_lines(text);
  ConfigReader reader(path);
  for (std::span<const std::string_view> rest = lines; !rest.empty();) {
    const std::size_t line_number = lines.size() - rest.size() + 1;
    const Result<void> taken = reader.take_next(rest, line_number);
    if (!taken) return fail(ConfigProblem{.line = line_number, .message = taken.error()});
  }
  return std::move(reader).finish();
}

}  // namespace tarvex_core
