#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/append.hpp"
#include "base/os/files.hpp"
#include "base/os/posix.hpp"

namespace base::os {

using posix::descriptor;

Result<AppendFile> AppendFile::open(const Path& path) {
  if (path.bytes().contains('\0')) return fail(posix::describe(EINVAL));
  const char* name = path.bytes().c_str();
  const int handle =
      posix::uninterrupted([&] { return ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666); });
  // The open of a FIFO without a reader fails at once rather than wait for one, and a directory cannot be written.
  if (handle < 0) return errno == ENXIO || errno == EISDIR ? fail(std::string(NotARegularFile)) : posix::last_error();
  AppendFile file(handle);
  struct stat status{};
  if (fstat(handle, &status) != 0) return posix::last_error();
  if (!S_ISREG(status.st_mode)) return fail(std::string(NotARegularFile));
  return file;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != ClosedHandle) close(descriptor(handle_));
    handle_ = std::exchange(other.handle_, ClosedHandle);
  }
  return *this;
}

AppendFile::~AppendFile() {
  if (handle_ != ClosedHandle) close(descriptor(handle_));
}

// With O_APPEND each write lands at the end as one piece; only a disk that fills up splits it.
Result<void> AppendFile::append(std::string_view bytes) { return posix::write_all(descriptor(handle_), bytes); }

Result<void> AppendFile::truncate() {
  if (posix::uninterrupted([&] { return ftruncate(descriptor(handle_), 0); }) != 0) return posix::last_error();
  return {};
}

}  // namespace base::os
