#include <string>

#include <windows.h>

#include "base/os/lock.hpp"
#include "base/os/windows.hpp"

namespace base::os {

using windows::handle_of;

namespace {

// The lock is on one byte far past the mark, which others can then read while it is held.
OVERLAPPED locked_byte() {
  OVERLAPPED at{};
  at.OffsetHigh = 1;
  return at;
}

std::string mark_in(HANDLE handle) {
  std::string mark;
  char buffer[4096];
  for (;;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(mark.size());
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, &at) || got == 0) return mark;
    mark.append(buffer, got);
  }
}

}  // namespace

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
  // Named once it is taken: one that finds the lock held closes its handle and leaves the holder's mark alone.
  FileLock lock(Path(), windows::native(handle));
  OVERLAPPED byte = locked_byte();
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      return LockAttempt{.state = LockState::Held, .holder = mark_in(handle)};
    }
    return fail(windows::describe(error));
  }
  lock.path_ = path;
  return LockAttempt{.state = LockState::Taken, .lock = std::move(lock)};
}

std::string FileLock::marked() const { return mark_in(handle_of(handle_)); }

Result<void> FileLock::mark(std::string_view holder) {
  HANDLE handle = handle_of(handle_);
  OVERLAPPED start{};
  DWORD wrote = 0;
  if (!WriteFile(handle, holder.data(), static_cast<DWORD>(holder.size()), &wrote, &start)) {
    return fail(windows::describe(GetLastError()));
  }
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(holder.size());
  if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return fail(windows::describe(GetLastError()));
  }
  return {};
}

// Closing the handle lets the lock go; the file stays, without the mark, which the next holder's would replace
// only after its lock is taken.
Result<void> FileLock::release() {
  if (handle_ == ClosedHandle) return {};
  HANDLE handle = handle_of(std::exchange(handle_, ClosedHandle));
  if (!path_.empty()) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) SetEndOfFile(handle);
  }
  CloseHandle(handle);
  return {};
}

}  // namespace base::os
