// The program a test drives: the one built beside the tests, or the one that an environment variable names, run
// by the program that `TARVEX_RUNNER` names when it is set. So the same tests drive a build for another system
// through an emulator, as `./dev windows` does with Wine.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace support {

// The words of the command, the program's own path first unless a runner comes before it.
inline std::vector<std::string> program_command(const char* variable, const std::string& built) {
  const char* named = std::getenv(variable);
  std::vector<std::string> words;
  if (const char* runner = std::getenv("TARVEX_RUNNER"); runner && *runner) words.emplace_back(runner);
  words.emplace_back(named && *named ? named : built);
  return words;
}

// The same as one line for the shell, each word quoted.
inline std::string shell_command(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace support
