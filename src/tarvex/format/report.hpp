// What became of each file of a format run, and how that is told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvex/args.hpp"
#include "tarvex/console.hpp"
#include "tarvex/format/contained.hpp"

namespace tarvex {

struct FileResult {
  enum class Outcome { Unchanged, Cached, Changed, Failed };

  std::string name;  // the path as given, byte for byte, so that the file can be found by it
  Outcome outcome;
  std::string output;                          // for standard output: the formatted text, a diff, or nothing
  std::optional<FormatErrorInfo> error;        // when it failed
  std::vector<std::string> warnings;           // what its write left behind
  std::optional<std::uint64_t> verified_hash;  // of what the file now holds, when that is news for the cache
};

class FormatReport {
 public:
  FormatReport(std::span<const FileResult> results, const Options& options);

  // Each file's output and error, in their order.
  void print_results(Console& console) const;
  // Nothing unless it was asked for.
  void print_json(Console& console) const;
  void print_summary(Console& console) const;
  ExitCode exit_code() const;

 private:
  std::string json_entry(const FileResult& result) const;
  std::string_view changed_status() const { return check_only_ ? "would-reformat" : "reformatted"; }

  std::span<const FileResult> results_;
  bool json_;
  bool check_only_;  // a change is a finding, not a success
  std::size_t changed_;
  std::size_t cached_;
  std::size_t unchanged_;  // the cached ones too
  std::size_t failed_;
};

// The report of a run that stopped before it formatted any file, or failed outside every file: no file, and one entry
// without a name that holds the message standard error shows, counted among the errors.
std::string stopped_format_json(std::string_view message, ExitCode code);

}  // namespace tarvex
