// What the Windows sources of this folder share. Nothing outside it includes this.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/os/handle.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace base::os::windows {

// The system's own description of an error code, as UTF-8.
std::string describe(unsigned long error_code);
// The description of the calling thread's last error.
std::unexpected<std::string> last_error();

// UTF-16 for the system's wide calls; none for bytes that are not UTF-8 or that hold a NUL, which would end the
// name early and so name another file.
std::optional<std::wstring> wide(std::string_view text);
std::string narrow(std::wstring_view text);

// The name of a path for the wide calls, with the long-path prefix where the system needs it.
Result<std::wstring> system_name(const Path& path);

// Every byte, or the error that stopped the reading. An end of pipe counts as the end.
Result<std::string> read_to_end(void* handle, bool limit_to_4_gib);
Result<void> write_all(void* handle, std::string_view bytes);

inline void* handle_of(NativeHandle handle) { return reinterpret_cast<void*>(handle); }
inline NativeHandle native(void* handle) { return reinterpret_cast<NativeHandle>(handle); }

}  // namespace base::os::windows
