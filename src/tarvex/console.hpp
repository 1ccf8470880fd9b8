#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tarvex {

enum class ExitCode {
  Clean = 0,
  Findings = 1,  // a file would change, or a rule was violated
  Error = 2,
  Panic = 101,  // a broken invariant that belongs to no one file
};

// All that the program prints: results on standard output, everything else on standard error, in the
// order in which it was said. For one thread.
class Console {
 public:
  void print(std::string_view result);

  // One line each.
  void error(std::string_view message);
  void warning(std::string_view message);
  // The parts joined by commas; nothing when there are none.
  void summary(std::span<const std::string> parts);

  // The exit code of the process: `code`, unless some of the results could not be written.
  ExitCode finish(ExitCode code);

 private:
  enum class State { Working, Failed, ReaderGone };

  void flush();
  void note(std::string_view prefix, std::string_view message);

  std::string pending_;
  State state_ = State::Working;
};

// "1 file", "2 files"
std::string counted(std::size_t count, std::string_view noun);

}  // namespace tarvex
