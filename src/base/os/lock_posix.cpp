#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/lock.hpp"
#include "base/os/posix.hpp"

namespace base::os {

using posix::descriptor;

// The holder of a lock removes its file before it lets go, so a lock won on a file that its path no longer names
// locks nothing anyone else will look at: it is let go and the path opened again. A few rounds settle it, as each
// is lost only to a holder that has come and gone.
Result<LockAttempt> FileLock::try_take(const Path& path, bool create) {
  if (path.bytes().contains('\0')) return fail(posix::describe(EINVAL));
  const char* name = path.bytes().c_str();
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  for (int round = 0; round < 16; ++round) {
    const int handle = posix::uninterrupted([&] { return ::open(name, flags, 0644); });
    if (handle < 0) {
      if (errno == ENOENT && !create) return LockAttempt{.state = LockState::Missing};
      return posix::last_error();
    }
    // Closed on the way out; the file is removed at the release only once it is known to be the one locked.
    FileLock lock(Path(), handle);
    if (posix::uninterrupted([&] { return flock(handle, LOCK_EX | LOCK_NB); }) != 0) {
      if (errno == EWOULDBLOCK) return LockAttempt{.state = LockState::Held};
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

FileLock::~FileLock() {
  if (handle_ == ClosedHandle) return;
  if (!path_.empty()) unlink(path_.bytes().c_str());
  close(descriptor(handle_));
}

}  // namespace base::os
