// The configuration file `tarvex.toml`, a line-oriented subset of TOML.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/format_settings.hpp"

namespace tarvex_core {

// An entry of a `[lint.<rule-name>]` table. Only the linter can tell whether it is right.
struct LintOption {
  std::string rule;
  std::string key;
  std::string raw;  // what follows the `=`, untrimmed, on one line and without comments
  std::size_t line;
};

// What is absent from the file is unset; an empty list is set. Paths are resolved against the file's directory.
struct FileConfig {
  std::optional<base::Path> path;  // none for the defaults
  FormatSettings format;
  std::optional<std::vector<std::string>> exclude;
  std::optional<base::Path> filelist;
  std::optional<std::vector<std::string>> select;
  std::optional<std::vector<std::string>> ignore;
  std::optional<std::vector<base::Path>> waivers;
  std::vector<LintOption> lint_options;
  // The lines of the keys whose values only the programs can check, for their messages; 0 for a key not set.
  struct KeyLines {
    std::size_t select = 0, ignore = 0, waivers = 0;
  } lines;

  // How messages name the file.
  std::string display_path() const { return path ? path->display() : "tarvex.toml"; }
  // How messages name the line of a key: "{file}:{line}", or the file alone for a key that was not set.
  std::string place_of(std::size_t line) const;
};

struct ConfigProblem {
  std::size_t line;
  std::string message;
};

// Stops at the first problem. An unknown key is one: a misspelt setting must not pass unnoticed.
base::Result<FileConfig, ConfigProblem> parse_config(std::string_view text, const base::Path& path);

}  // namespace tarvex_core
