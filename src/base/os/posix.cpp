#include "base/os/posix.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "base/os/native.hpp"
#include "base/os/process.hpp"

namespace base::os::posix {

std::string describe(int error_number) { return std::generic_category().message(error_number); }

Result<std::string> read_to_end(int descriptor) {
  constexpr std::size_t MaxSize = std::numeric_limits<std::uint32_t>::max();
  constexpr std::size_t PipeChunk = 1 << 16;

  struct stat status{};
  const bool size_known = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (size_known && static_cast<std::size_t>(status.st_size) > MaxSize) return fail("file too large");

  // One byte to spare lets the read that finds the end do without more room.
  std::string bytes;
  native::resize_for_reading(bytes, size_known ? status.st_size + 1 : PipeChunk);
  // The read is the first touch of every page of the block: a cache file of megabytes would fault thousands of times.
  prefer_large_pages(bytes.data(), bytes.size());
  std::size_t size = 0;
  while (true) {
    if (size == bytes.size()) native::resize_for_reading(bytes, size + std::max(size / 2, PipeChunk));
    const ssize_t count = uninterrupted([&] { return read(descriptor, bytes.data() + size, bytes.size() - size); });
    if (count < 0) return last_error();
    if (count == 0) break;
    size += count;
    if (size > MaxSize) return fail("file too large");
  }
  bytes.resize(size);
  return bytes;
}

Result<void> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t count = uninterrupted([&] { return write(descriptor, bytes.data(), bytes.size()); });
    if (count < 0) return last_error();
    if (count == 0) return fail("failed to write whole buffer");
    bytes.remove_prefix(count);
  }
  return {};
}

}  // namespace base::os::posix
