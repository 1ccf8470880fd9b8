#include <windows.h>

#include "base/os/append.hpp"
#include "base/os/files.hpp"
#include "base/os/windows.hpp"

namespace base::os {

using windows::handle_of;

Result<AppendFile> AppendFile::open(const Path& path) {
  const std::wstring name = TRY(windows::system_name(path));
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows::last_error();
  AppendFile file(windows::native(handle));
  if (GetFileType(handle) != FILE_TYPE_DISK) return fail(std::string(NotARegularFile));
  return file;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != ClosedHandle) CloseHandle(handle_of(handle_));
    handle_ = std::exchange(other.handle_, ClosedHandle);
  }
  return *this;
}

AppendFile::~AppendFile() {
  if (handle_ != ClosedHandle) CloseHandle(handle_of(handle_));
}

// An offset of all ones writes at the end of the file as it is then, as one piece, like POSIX's O_APPEND.
Result<void> AppendFile::append(std::string_view bytes) {
  if (bytes.size() > 0xFFFF'FFFFu) return fail("too much to append at once");
  OVERLAPPED at_end{};
  at_end.Offset = 0xFFFF'FFFF;
  at_end.OffsetHigh = 0xFFFF'FFFF;
  DWORD count = 0;
  if (!WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &count, &at_end)) {
    return windows::last_error();
  }
  if (count != bytes.size()) return fail("failed to write whole buffer");
  return {};
}

Result<void> AppendFile::truncate() {
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_of(handle_), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(handle_))) {
    return windows::last_error();
  }
  return {};
}

}  // namespace base::os
