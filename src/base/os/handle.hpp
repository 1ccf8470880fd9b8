#pragma once

#include <cstdint>

namespace base::os {

// What the system gives for an open file: a descriptor on POSIX hosts, a HANDLE on Windows. Both use -1 for none.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle ClosedHandle = -1;

}  // namespace base::os
