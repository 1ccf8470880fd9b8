// What the POSIX and the Windows sources of this folder provide for the sources they share. Nothing outside the
// folder includes this.
#pragma once

#include <cstddef>
#include <string>

#include "base/path.hpp"
#include "base/result.hpp"
#include "base/utf8.hpp"

namespace base::os::native {

// One directory whose parent exists.
Result<void> make_directory(const Path& directory);

// Reads a file that was a regular one a moment ago. The open does not wait, and a file that is no longer regular by
// then fails with `NotARegularFile`.
Result<std::string> read_regular(const Path& path);

}  // namespace base::os::native

namespace base::os {

class MappedFile;
// Maps a file that was a regular one a moment ago, as `native::read_regular` reads it.
Result<MappedFile> native_map(const Path& path);
class FileReader;
// Opens a file that was a regular one a moment ago, as `native::read_regular` opens it.
Result<FileReader> native_open(const Path& path);

}  // namespace base::os

namespace base::os::native {

// Resizes `bytes` to `size` without clearing what it adds, for room that a read fills before anything looks at it:
// clearing it first would touch every byte of a file once more.
inline void resize_for_reading(std::string& bytes, std::size_t size) {
  bytes.resize_and_overwrite(size, [](char*, std::size_t room) { return room; });
}

inline Result<std::string> as_text(Result<std::string> bytes) {
  if (bytes && !is_valid_utf8(*bytes)) return fail("not UTF-8 text");
  return bytes;
}

}  // namespace base::os::native
