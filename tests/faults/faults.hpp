// What the fault tests share: the tracer as the programs' runner, and the files of a project as a value.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace faults {

// Sets environment variables for the programs the test starts, and puts back what they were.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<std::string, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      previous_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  Environment(const Environment&) = delete;
  ~Environment() {
    for (const auto& [name, value] : previous_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

// A sanitized program's leak check cannot run under a tracer and would fail its exit, so a traced program goes
// without it; every other check of the sanitizers stays.
inline std::string untraced_leak_check() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return (options && *options ? std::string(options) + ":" : std::string()) + "detect_leaks=0";
}

// The programs start through the tracer, which kills them at moment `at` of those that touch `match`.
inline Environment killed_at(long at, const std::string& match, bool torn = false) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT", std::to_string(at)},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_TORN", torn ? "1" : "0"},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// The same at the `at`th replacement of a file whose path holds `match`, counting renames alone.
inline Environment killed_at_replacement(long at, const std::string& match) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT", std::to_string(at)},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_RENAMES", "1"},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// Or have the shell run `command` at that moment, as another program would, and let the program go on.
inline Environment changed_at(long at, const std::string& match, const std::string& command) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT", std::to_string(at)},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_RUN", command},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// Or at the `at`th replacement of a file whose path holds `match`, counting renames alone.
inline Environment changed_at_replacement(long at, const std::string& match, const std::string& command) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT", std::to_string(at)},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_RENAMES", "1"},
                      {"KILL_AT_RUN", command},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// The same on a file system that cannot exchange two files.
inline Environment changed_at_replacement_without_exchange(long at, const std::string& match,
                                                           const std::string& command) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT", std::to_string(at)},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_RENAMES", "1"},
                      {"KILL_AT_NO_EXCHANGE", "1"},
                      {"KILL_AT_RUN", command},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// Or count those moments into `file` and let them run.
inline Environment counted(const std::string& match, const std::string& file) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_COUNT", file},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// Or write those moments into `file`, one a line, and let them run.
inline Environment logged(const std::string& match, const std::string& file) {
  return Environment({{"TARVEX_RUNNER", KILL_AT},
                      {"KILL_AT_MATCH", match},
                      {"KILL_AT_LOG", file},
                      {"ASAN_OPTIONS", untraced_leak_check()}});
}

// Whether the tracer may trace here: some containers forbid it.
inline bool tracing_allowed() {
  const int status = std::system((std::string("'") + KILL_AT + "' /bin/true").c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every regular file below the directory with its bytes, by relative path; `skipped` names are left out.
using Files = std::map<std::string, std::string>;

inline Files files_of(const support::TempDir& dir, const std::set<std::string>& skipped = {}) {
  Files files;
  const std::filesystem::path root = dir.absolute("");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
    if (!skipped.contains(relative)) files[relative] = dir.read(relative);
  }
  return files;
}

// A temporary copy or journal that a write makes for itself beside its files.
inline bool is_leftover(const std::string& path) {
  return path.find("tarvex-tmp") != std::string::npos || path.find(".tarvex-write") != std::string::npos;
}

// The relative paths of such files below the directory.
inline std::vector<std::string> leftovers(const support::TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& [path, text] : files_of(dir)) {
    if (is_leftover(path)) found.push_back(path);
  }
  return found;
}

// The result of the agent's answer after its answer to `initialize`: the second line it printed; null when that line
// is no JSON.
inline json::Json second_result(const std::string& out) {
  const auto parsed = json::parse(out.substr(out.find('\n') + 1));
  return parsed ? (*parsed)["result"] : json::Json();
}

// `count` distinct moments of 1..`last`, in order, the same for the same seed.
inline std::vector<long> moments(long last, std::size_t count, unsigned seed) {
  std::vector<long> all;
  for (long moment = 1; moment <= last; ++moment) all.push_back(moment);
  std::mt19937 random(seed);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(std::min(all.size(), count));
  std::ranges::sort(all);
  return all;
}

}  // namespace faults
