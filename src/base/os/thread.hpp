#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace base::os {

// The stack of every thread that parses. The parser bounds nesting so that this is enough.
inline constexpr std::size_t LargeStackSize = std::size_t{32} << 20;

// A thread with a name and a stack size, which std::thread cannot give.
class Thread {
 public:
  static Result<Thread> start(std::string name, std::size_t stack_size, std::function<void()> work);

  Thread(Thread&&) noexcept;
  // Waits for the work to end.
  ~Thread();

  // Waits for the work to end, and throws what it threw.
  void join();
  // Lets the work go on by itself, for a thread that may stay blocked on input until the process ends.
  void detach();

 private:
  struct State;

  explicit Thread(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

// How many processors this process may run on; at least 1.
std::size_t processor_count();

}  // namespace base::os
