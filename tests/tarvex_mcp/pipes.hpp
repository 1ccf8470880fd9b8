// The real program, fed a script on standard input, with what it wrote on both streams.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/support/program.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::pipes {

struct Outcome {
  int code;
  std::vector<std::string> replies;  // the lines of standard output
  std::string err;
};

// `arguments` are shell words; the script's lines are written as they are, each followed by LF.
inline Outcome run(const support::TempDir& dir, const std::string& arguments, const std::string& input) {
  dir.write(".mcp-in", input);
  const std::string command = support::shell_command(support::program_command("TARVEX_MCP", TARVEX_MCP)) + " " +
                              arguments + " <'" + dir.absolute(".mcp-in") + "' >'" + dir.absolute(".mcp-out") +
                              "' 2>'" + dir.absolute(".mcp-err") + "'";
  const int status = std::system(command.c_str());
  Outcome outcome{.code = WEXITSTATUS(status), .err = dir.read(".mcp-err")};
  const std::string out = dir.read(".mcp-out");
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    outcome.replies.push_back(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return outcome;
}

inline std::string lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace tarvex_mcp::pipes
