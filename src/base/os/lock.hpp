// An exclusive lock on a file that stands for a directory's writers. The system lets it go when its process ends,
// however it ends, so a lock that is held shows a writer that is still running. Its holder may write its mark in
// the file, which whoever finds it held reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/os/handle.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace base::os {

// What an attempt to take a lock met.
enum class LockState { Taken, Held, Missing };

struct LockAttempt;

class FileLock {
 public:
  // Never waits: a lock that another open of the file holds, in this process or another, is `Held`. Without
  // `create` a missing file is `Missing` and none is made.
  static Result<LockAttempt> try_take(const Path& path, bool create);

  FileLock(FileLock&& other) noexcept
      : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, ClosedHandle)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  // On POSIX the file goes first, while it is still locked, so that none stays between writes; whoever waited on
  // the file it was then finds that its path names another, or none, and opens it again. On Windows a file in use
  // cannot go, and it stays.
  ~FileLock() { static_cast<void>(release()); }
  // The same at once. The error says why the file could not go; the lock is let go all the same.
  Result<void> release();

  const Path& path() const { return path_; }

  // Puts `holder` in the file in place of what it held. Fails where the file could only be opened for reading.
  Result<void> mark(std::string_view holder);
  // What the file holds: the mark of the last holder that wrote one.
  std::string marked() const;

 private:
  FileLock(Path path, NativeHandle handle) : path_(std::move(path)), handle_(handle) {}

  Path path_;
  NativeHandle handle_;
};

struct LockAttempt {
  LockState state;
  std::optional<FileLock> lock;  // when taken
  std::string holder;            // when held: the mark its holder wrote, empty before it wrote one
};

}  // namespace base::os
