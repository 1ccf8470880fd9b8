#include <windows.h>

#include "base/os/lock.hpp"
#include "base/os/windows.hpp"

namespace base::os {

using windows::handle_of;

Result<LockAttempt> FileLock::try_take(const Path& path, bool create) {
  const std::wstring name = TRY(windows::system_name(path));
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return LockAttempt{.state = LockState::Missing};
    }
    return fail(windows::describe(error));
  }
  FileLock lock(path, windows::native(handle));
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return LockAttempt{.state = LockState::Held};
    return fail(windows::describe(error));
  }
  return LockAttempt{.state = LockState::Taken, .lock = std::move(lock)};
}

// Closing the handle lets the lock go; the file stays.
FileLock::~FileLock() {
  if (handle_ != ClosedHandle) CloseHandle(handle_of(handle_));
}

}  // namespace base::os
