// Where the time of a rename went: milliseconds and parses for each stage, and a few sizes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "vlog_parser/parser.hpp"

namespace vlog_refactor::trace {

struct Stage {
  double ms = 0;
  std::uint64_t parses = 0;

  // Adds the time and the parses of the calling thread that `work` takes, whether it succeeds or not.
  template <class Work>
  decltype(auto) measure(Work&& work) {
    const Timer timer(*this);
    return std::forward<Work>(work)();
  }

  // Times a stretch of code that is not one function.
  class Timer {
   public:
    explicit Timer(Stage& stage)
        : stage_(stage), start_(std::chrono::steady_clock::now()), parses_(vlog_parser::stats::parses()) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() {
      const auto elapsed = std::chrono::steady_clock::now() - start_;
      if (elapsed.count() > 0) stage_.ms += std::chrono::duration<double, std::milli>(elapsed).count();
      stage_.parses += vlog_parser::stats::parses() - parses_;
    }

   private:
    Stage& stage_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t parses_;
  };
};

// Filled while the scope of a rename is assembled.
struct IndexGroup {
  Stage lead, kept, other, reused, merge;
  std::uint64_t kept_files = 0, kept_bytes = 0, other_files = 0, other_bytes = 0, reused_files = 0, reused_bytes = 0;
};

struct VerifyGroup {
  Stage tokens, before, rebuild, after, checks;
  std::uint64_t watched = 0, watched_bytes = 0;
};

struct WarningsGroup {
  Stage defines, macro_uses, sva, unfinished, paths, unaccounted;
  std::uint64_t scanned = 0;
};

// Created zeroed by the caller; every writer only adds to a field or sets it.
struct RenameTrace {
  std::uint64_t selected = 0, bytes = 0, edited = 0, parses = 0;
  Stage index, locate, edits, verify, warnings;
  IndexGroup index_group;
  VerifyGroup verify_group;
  WarningsGroup warnings_group;

  // The whole record as one line, which the language server logs after each rename.
  std::string line() const;
};

}  // namespace vlog_refactor::trace
