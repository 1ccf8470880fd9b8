// These tests type command lines into a shell that has the built `tarvex` on its path.
#pragma once

#include <cstdlib>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <sys/wait.h>

#include "tests/support/temp_dir.hpp"

namespace cli {

struct Outcome {
  int code;
  std::string out;
  std::string err;

  friend void PrintTo(const Outcome& outcome, std::ostream* stream) {
    *stream << "exit code " << outcome.code << "\n--- stdout\n" << outcome.out << "--- stderr\n" << outcome.err;
  }
};

// Each of the two streams is a text or a matcher.
template <class Out, class Err>
auto Exits(int code, Out out, Err err) {
  return testing::FieldsAre(code, out, err);
}

class Project : public support::TempDir {
 public:
  Project(std::initializer_list<std::pair<std::string, std::string>> files = {}) : TempDir(files) {
    // Ends the search for a configuration, and holds what the commands print.
    write(".git/HEAD", "");
  }

  Outcome run(const std::string& command) const {
    const std::string script = "PATH='" TARVEX_BIN_DIR "':$PATH; (" + command + "\n) </dev/null >.git/out 2>.git/err";
    const int status = std::system(script.c_str());
    return {WEXITSTATUS(status), read(".git/out"), read(".git/err")};
  }
};

inline std::string repeated(const std::string& text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

}  // namespace cli
