#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/lock.hpp"
#include "base/os/posix.hpp"

namespace base::os {

using posix::descriptor;

namespace {

std::string mark_in(int handle) {
  std::string mark;
  char buffer[4096];
  for (;;) {
    const ssize_t got =
        posix::uninterrupted([&] { return pread(handle, buffer, sizeof buffer, static_cast<off_t>(mark.size())); });
    if (got <= 0) return mark;
    mark.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

// The holder of a lock removes its file before it lets go, so a lock won on a file that its path no longer names
// locks nothing anyone else will look at: it is let go and the path opened again. A few rounds settle it, as each
// is lost only to a holder that has come and gone.
Result<LockAttempt> FileLock::try_take(const Path& path, bool create) {
  if (path.bytes().contains('\0')) return fail(posix::describe(EINVAL));
  const char* name = path.bytes().c_str();
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  for (int round = 0; round < 16; ++round) {
    // Another user's lock file is locked through a descriptor for reading, with no mark.
    int handle = posix::uninterrupted([&] { return ::open(name, flags | O_RDWR, 0644); });
    if (handle < 0 && errno == EACCES)
      handle = posix::uninterrupted([&] { return ::open(name, flags | O_RDONLY, 0644); });
    if (handle < 0) {
      if (errno == ENOENT && !create) return LockAttempt{.state = LockState::Missing};
      return posix::last_error();
    }
    // Closed on the way out; the file is removed at the release only once it is known to be the one locked.
    FileLock lock(Path(), handle);
    if (posix::uninterrupted([&] { return flock(handle, LOCK_EX | LOCK_NB); }) != 0) {
      if (errno == EWOULDBLOCK) return LockAttempt{.state = LockState::Held, .holder = mark_in(handle)};
      return posix::last_error();
    }
    struct stat locked{};
    struct stat named{};
    if (fstat(handle, &locked) != 0) return posix::last_error();
    if (lstat(name, &named) != 0) {
      if (errno != ENOENT) return posix::last_error();
    } else if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
      lock.path_ = path;
      return LockAttempt{.state = LockState::Taken, .lock = std::move(lock)};
    }
    // Another took it and let it go meanwhile: what was locked is gone.
  }
  return LockAttempt{.state = LockState::Held};
}

std::string FileLock::marked() const { return mark_in(descriptor(handle_)); }

Result<void> FileLock::mark(std::string_view holder) {
  const int handle = descriptor(handle_);
  if (ftruncate(handle, 0) != 0) return posix::last_error();
  const ssize_t wrote = posix::uninterrupted([&] { return pwrite(handle, holder.data(), holder.size(), 0); });
  if (wrote < 0) return posix::last_error();
  return {};
}

Result<void> FileLock::release() {
  if (handle_ == ClosedHandle) return {};
  // Gone already is gone.
  Result<void> removed;
  if (!path_.empty() && unlink(path_.bytes().c_str()) != 0 && errno != ENOENT) removed = posix::last_error();
  close(descriptor(std::exchange(handle_, ClosedHandle)));
  return removed;
}

}  // namespace base::os
