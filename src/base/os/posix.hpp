// What the sources of this folder share. Nothing outside it includes this.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/os/handle.hpp"
#include "base/result.hpp"

namespace base::os::posix {

inline int descriptor(NativeHandle handle) { return static_cast<int>(handle); }

std::string describe(int error_number);
inline auto last_error() { return fail(describe(errno)); }

// Repeats a system call that a signal interrupted.
template <class Call>
auto uninterrupted(const Call& call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

Result<std::string> read_to_end(int descriptor);
// On a failure `errno` still says which.
Result<void> write_all(int descriptor, std::string_view bytes);

}  // namespace base::os::posix
