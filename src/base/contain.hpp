#pragma once

#include <exception>
#include <string>

#include "base/result.hpp"

namespace base {

// What `work` returns, or the text of whatever it throws. This is the boundary at which a broken
// invariant fails one file and lets the run go on.
template <class Work>
auto contain(const Work& work) -> Result<decltype(work())> {
  try {
    return Result<decltype(work())>(std::in_place, work());
  } catch (const std::exception& exception) {
    return fail(std::string(exception.what()));
  } catch (...) {
    return fail(std::string("unknown panic"));
  }
}

}  // namespace base
