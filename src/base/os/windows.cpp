#include "base/os/windows.hpp"

#include <algorithm>
#include <limits>

#include <windows.h>

#include "base/os/native.hpp"

namespace base::os::windows {

std::string describe(unsigned long error_code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error_code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || !buffer) return "error " + std::to_string(error_code);
  std::string text = narrow(std::wstring_view(buffer, length));
  LocalFree(buffer);
  // The system ends its sentences with a full stop and a line break; messages here have neither.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

std::unexpected<std::string> last_error() {
  const DWORD code = GetLastError();
  std::unexpected<std::string> error = fail(describe(code));
  // Callers may still ask which error it was.
  SetLastError(code);
  return error;
}

std::optional<std::wstring> wide(std::string_view text) {
  if (text.contains('\0')) return std::nullopt;
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring result(length, L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, result.data(), length);
  return result;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string result(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

Result<std::wstring> system_name(const Path& path) {
  std::optional<std::wstring> name = wide(path.bytes());
  if (!name) return fail(describe(ERROR_INVALID_NAME));
  // Beyond this length only a verbatim name reaches the file, and a verbatim name is taken as it is written.
  constexpr std::size_t LongName = MAX_PATH - 12;
  if (name->size() < LongName || name->starts_with(L"\\\\?\\")) return std::move(*name);
  const DWORD length = GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
  if (length == 0) return last_error();
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(name->c_str(), length, full.data(), nullptr));
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

Result<std::string> read_to_end(void* handle, bool limit_to_4_gib) {
  constexpr std::size_t MaxSize = std::numeric_limits<std::uint32_t>::max();
  constexpr std::size_t Chunk = 1 << 16;

  LARGE_INTEGER file_size{};
  const bool size_known = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &file_size);
  if (size_known && limit_to_4_gib && static_cast<std::uint64_t>(file_size.QuadPart) > MaxSize) {
    return fail("file too large");
  }
  // One byte to spare lets the read that finds the end do without more room.
  std::string bytes;
  native::resize_for_reading(bytes, size_known ? static_cast<std::size_t>(file_size.QuadPart) + 1 : Chunk);
  std::size_t size = 0;
  while (true) {
    if (size == bytes.size()) native::resize_for_reading(bytes, size + std::max(size / 2, Chunk));
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - size, 1u << 30));
    DWORD count = 0;
    if (!ReadFile(handle, bytes.data() + size, wanted, &count, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      return last_error();
    }
    if (count == 0) break;
    size += count;
    if (limit_to_4_gib && size > MaxSize) return fail("file too large");
  }
  bytes.resize(size);
  return bytes;
}

Result<void> write_all(void* handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD count = 0;
    if (!WriteFile(handle, bytes.data(), wanted, &count, nullptr)) return last_error();
    if (count == 0) return fail("failed to write whole buffer");
    bytes.remove_prefix(count);
  }
  return {};
}

}  // namespace base::os::windows
