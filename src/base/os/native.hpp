// What the POSIX and the Windows sources of this folder provide for the sources they share. Nothing outside the
// folder includes this.
#pragma once

#include <string>

#include "base/path.hpp"
#include "base/result.hpp"
#include "base/utf8.hpp"

namespace base::os::native {

// One directory whose parent exists.
Result<void> make_directory(const Path& directory);

inline Result<std::string> as_text(Result<std::string> bytes) {
  if (bytes && !is_valid_utf8(*bytes)) return fail("not UTF-8 text");
  return bytes;
}

}  // namespace base::os::native
