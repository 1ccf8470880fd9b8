// A file that grows by whole lines, for logs and caches that several processes may write at once.
#pragma once

#include <string_view>
#include <utility>

#include "base/os/handle.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace base::os {

class AppendFile {
 public:
  // Creates the file when it is missing and leaves what it holds. Anything but a regular file in its place fails with
  // `NotARegularFile` (files.hpp) without waiting: a FIFO would hold the open until it has a reader, and a device
  // would take every line and keep none.
  static Result<AppendFile> open(const Path& path);

  AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, ClosedHandle)) {}
  AppendFile& operator=(AppendFile&& other) noexcept;
  ~AppendFile();

  // At the end of the file as it is then, in one write, so that lines of two writers never mix.
  Result<void> append(std::string_view bytes);
  // Empties the file; later appends start it afresh.
  Result<void> truncate();

 private:
  explicit AppendFile(NativeHandle handle) : handle_(handle) {}

  NativeHandle handle_;
};

}  // namespace base::os
