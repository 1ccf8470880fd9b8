#pragma once

#include <string>
#include <string_view>

#include "vlog_formatter/format.hpp"

namespace vlog_formatter {

// The text, or the message of the refusal, so that a failed comparison shows either.
inline std::string shown(const Formatted& result) { return result ? *result : result.error().to_string(); }

inline std::string with_crlf(std::string_view text) {
  std::string result;
  for (const char c : text) result += c == '\n' ? "\r\n" : std::string(1, c);
  return result;
}

}  // namespace vlog_formatter
