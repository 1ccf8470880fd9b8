#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

// What a piece of work threw: the system's refusal of memory, or a broken invariant with its text.
struct Thrown {
  bool out_of_memory = false;
  std::string what;

  // "out of memory", else "panicked: " and the text; `doing` goes after the first words ("out of memory while
  // linting", "panicked while linting: …").
  std::string sentence(std::string_view doing = {}) const {
    const std::string during = doing.empty() ? std::string() : " while " + std::string(doing);
    return out_of_memory ? "out of memory" + during : "panicked" + during + ": " + what;
  }
};

// What `work` returns, or what it throws. This is the boundary at which a broken invariant fails one file and lets
// the run go on, as a file whose work needs more memory than the system gives does.
template <class Work>
auto contain(const Work& work) -> Result<decltype(work()), Thrown> {
  try {
    return Result<decltype(work()), Thrown>(std::in_place, work());
  } catch (const std::bad_alloc&) {
    return fail(Thrown{.out_of_memory = true});
  } catch (const std::exception& exception) {
    return fail(Thrown{.what = exception.what()});
  } catch (...) {
    return fail(Thrown{.what = "unknown panic"});
  }
}

}  // namespace base
