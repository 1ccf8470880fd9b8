// What every tool handler gives back: plain text lines, and whether the call failed.
#pragma once

#include <span>
#include <string>

namespace tarvex_mcp::tools {

struct Answer {
  bool error = false;
  std::string text;

  // Each line followed by one LF.
  static std::string lines(std::span<const std::string> lines);
};

}  // namespace tarvex_mcp::tools
