#include "tarvex_mcp/transport.hpp"

#include <array>

#include <fmt/format.h>

#include "base/os/process.hpp"

namespace tarvex_mcp {

base::Result<std::optional<std::string>> Transport::read_line() {
  // Bytes already searched are not searched again, so a line of a megabyte costs one pass.
  std::size_t searched = start_;
  for (;;) {
    const std::size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos || (ended_ && start_ < buffer_.size())) {
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      std::string line = buffer_.substr(start_, stop - start_);
      start_ = end == std::string::npos ? buffer_.size() : end + 1;
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    if (ended_) return std::nullopt;
    searched = buffer_.size();
    if (start_ > 0) {
      buffer_.erase(0, start_);
      searched -= start_;
      start_ = 0;
    }
    std::array<char, 1 << 16> chunk;
    const base::Result<std::size_t> got = base::os::read_stdin(chunk);
    if (!got) return base::fail(fmt::format("reading stdin: {}", got.error()));
    if (*got == 0) {
      ended_ = true;
    } else {
      buffer_.append(chunk.data(), *got);
    }
  }
}

base::Result<void> Transport::write_line(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  const base::Result<void, base::os::WriteError> written = base::os::write_stdout(bytes);
  if (!written) return base::fail(fmt::format("writing stdout: {}", written.error().description));
  return {};
}

}  // namespace tarvex_mcp
