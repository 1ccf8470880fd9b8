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

// Opens the lock file, made when `create` says so and it is missing; `made` tells whether this open made it.
int open_lock(const char* name, bool create, bool& made) {
  constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const auto open_as = [&](int flags) {
    // Another user's lock file is locked through a descriptor for reading, with no mark.
    int handle = posix::uninterrupted([&] { return ::open(name, flags | O_RDWR, 0644); });
    if (handle < 0 && errno == EACCES)
      handle = posix::uninterrupted([&] { return ::open(name, flags | O_RDONLY, 0644); });
    return handle;
  };
  made = false;
  for (;;) {
    const int handle = open_as(Flags);
    if (handle >= 0 || errno != ENOENT || !create) return handle;
    const int new_handle = open_as(Flags | O_CREAT | O_EXCL);
    if (new_handle >= 0) made = true;
    // Made by another meanwhile: it is opened as it stands.
    if (new_handle >= 0 || errno != EEXIST) return new_handle;
  }
}

}  // namespace

// The holder of a lock removes its file before it lets go, so a lock won on a file that its path no longer names
// locks nothing anyone else will look at: it is let go and the path opened again. A few rounds settle it, as each
// is lost only to a holder that has come and gone.
Result<LockAttempt> FileLock::try_take(const Path& path, bool create) {
  if (path.bytes().contains('\0')) return fail(posix::describe(EINVAL));
  const char* name = path.bytes().c_str();
  for (int round = 0; round < 16; ++round) {
    bool made = false;
    const int handle = open_lock(name, create, made);
    if (handle < 0) {
      if (errno == ENOENT && !create) return LockAttempt{.state = LockState::Missing};
      return posix::last_error();
    }
    // Closed on the way out; the file is removed at the release only once it is known to be the one locked.
    FileLock lock(Path(), handle);
    if (posix::uninterrupted([&] { return flock(handle, LOCK_EX | LOCK_NB); }) != 0) {
      if (errno == EWOULDBLOCK) return LockAttempt{.state = LockState::Held, .holder = mark_in(handle)};
      const std::string error = posix::describe(errno);
      // A lock file that this attempt made and could not lock stays with no one to remove it; one that stood
      // before is another's, and stays for whoever takes it.
      if (made && unlink(name) == 0) return fail(path.display() + ": " + error + "; it was removed");
      return fail(path.display() + ": " + error);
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
