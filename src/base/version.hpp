#pragma once

#include <string_view>

namespace base {

// The version of all programs, as in "1.2.3". The caches are keyed by it.
std::string_view version();

}  // namespace base
