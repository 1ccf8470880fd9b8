// The command line. An option is known only by its exact spelling, and its value is the next argument.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/format_settings.hpp"
#include "vlog_formatter/range.hpp"

namespace tarvex {

enum class Command { Format, Check, Help, Version };

struct Options {
  Command command = Command::Format;

  // What to work on.
  std::vector<std::string> files;
  std::vector<std::string> filelists;
  std::vector<std::string> exclude;
  std::optional<base::Path> stdin_filename;
  bool no_gitignore = false;
  bool no_config = false;

  // For both commands.
  tarvex_core::FormatSettings format;  // `--style`, `--line-length` and `--indent`
  std::uint64_t threads = 0;           // 0 is one per processor
  bool json = false;

  // For formatting.
  bool check = false;
  bool diff = false;
  bool to_stdout = false;
  bool no_cache = false;
  std::optional<base::Path> cache_dir;
  std::vector<vlog_formatter::LineRange> lines;  // sorted and merged; empty for whole files

  // For linting.
  std::vector<std::string> select;
  std::vector<std::string> ignore;
  std::vector<std::string> waiver_files;
  bool fix = false;
  bool unsafe_fixes = false;
  bool rules_doc = false;

  bool reads_stdin() const { return files.size() == 1 && files[0] == "-"; }
  std::string stdin_name() const { return stdin_filename ? stdin_filename->bytes() : "<stdin>"; }
};

// `arguments` are without the program's name. Stops at the first problem, and at `--help` or `--version`.
base::Result<Options> parse_arguments(std::span<const std::string_view> arguments);

}  // namespace tarvex
