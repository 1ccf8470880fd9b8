#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/os/native.hpp"
#include "base/os/process.hpp"
#include "base/os/windows.hpp"

namespace base::os {

Result<std::string> read_stdin_text() {
  return native::as_text(windows::read_to_end(GetStdHandle(STD_INPUT_HANDLE), false));
}

Result<std::size_t> read_stdin(std::span<char> buffer) {
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  DWORD count = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), wanted, &count, nullptr)) {
    // The writer closed its end of the pipe: that is the end of the input.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return windows::last_error();
  }
  return count;
}

// The C runtime would turn "\n" into "\r\n" on the way out and back on the way in.
void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

Result<void, WriteError> write_stdout(std::string_view bytes) {
  const Result<void> written = windows::write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  if (written) return {};
  const DWORD error = GetLastError();
  const bool reader_gone = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA;
  return fail(WriteError{.description = written.error(), .reader_gone = reader_gone});
}

void write_stderr(std::string_view bytes) {
  [[maybe_unused]] const Result<void> written = windows::write_all(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

// A failed write on Windows is only an error code; nothing ends the process.
void survive_failed_writes() {}

// Only the command line asks for this, and it is not built for Windows.
void reuse_freed_memory() {}

void grow_thread_heap(std::size_t) {}

void prefer_large_pages(void*, std::size_t) {}

// A job object's limit on memory is not a limit on address space, which threads' stacks count against.
std::optional<std::size_t> address_space_left() { return std::nullopt; }

void* resize_own_room(void* data, std::size_t, std::size_t new_size) {
  if (new_size == 0) {
    std::free(data);
    return nullptr;
  }
  void* const room = std::realloc(data, new_size);
  if (!room) throw std::bad_alloc();
  return room;
}

std::optional<std::string> environment_variable(std::string_view name) {
  const std::optional<std::wstring> wide_name = windows::wide(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(GetEnvironmentVariableW(wide_name->c_str(), nullptr, 0), L'\0');
  if (value.empty()) return std::nullopt;
  value.resize(GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size())));
  return windows::narrow(value);
}

std::uint32_t process_id() { return GetCurrentProcessId(); }

bool process_running(std::uint32_t id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace base::os
