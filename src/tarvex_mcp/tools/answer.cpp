#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::tools {

std::string Answer::lines(std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

}  // namespace tarvex_mcp::tools
