// Small projects for the refactoring tests: texts by path, a place named by the nth spelling of a word, and the
// texts after a result's edits.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/result.hpp"
#include "vlog_refactor/rename/rename.hpp"

namespace vlog_refactor::testing {

struct Project {
  std::vector<scope::Source> sources;

  Project(std::initializer_list<std::pair<std::string, std::string>> files);

  std::string_view text(std::string_view path) const;
  // The offset of the `nth` (0-based) whole-word spelling of `word` in the file.
  std::uint32_t at(std::string_view path, std::string_view word, int nth = 0) const;
  base::Result<RefactorEdit> rename(std::string_view path, std::string_view word, int nth, std::string_view new_name,
                                    trace::RenameTrace* trace = nullptr) const;
  // Every file as the result would leave it.
  std::map<std::string, std::string> applied(const RefactorEdit& result) const;
};

// Whether Icarus Verilog elaborates the files together, the included ones (`.svh`, `.vh`) through their includers.
::testing::AssertionResult elaborates(const std::map<std::string, std::string>& texts);

// Icarus Verilog's judgement of what a result writes, against the files as they were: where the whole project
// elaborated before, it must after; where it did not (a fragment naming modules it does not declare), each file
// that elaborated alone must still elaborate alone, beside the files the edit creates.
::testing::AssertionResult elaborates_as_before(const std::map<std::string, std::string>& before,
                                                const std::map<std::string, std::string>& after);
::testing::AssertionResult elaborates_as_before(const Project& project, const RefactorEdit& result);

// The sentences of the warnings, in their order.
std::vector<std::string> sentences(std::span<const Warning> warnings);

}  // namespace vlog_refactor::testing
