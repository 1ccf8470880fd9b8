#pragma once

// Icarus Verilog as a judge of what an edit writes: a compiler that shares no code with tarvex elaborates the files,
// in the language generation their extension names (`-g2005` for `.v`, `-g2012` for anything else).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct Elaboration {
  bool ok = false;
  std::string messages;  // what iverilog printed, or why it could not run
};

inline bool has_iverilog() { return std::system("command -v iverilog >/dev/null 2>&1") == 0; }

// Elaborates `files` (paths relative to `directory`, or absolute) with `top` as the root module when given, and
// `include` directives searched for in `include_dirs` too. A Verilog-2005 generation is chosen only when every file
// ends in `.v`, so a SystemVerilog file among them is read as one.
inline Elaboration elaborate(const std::filesystem::path& directory, const std::vector<std::string>& files,
                             const std::string& top = "", const std::vector<std::string>& include_dirs = {}) {
  if (!has_iverilog()) return {.ok = false, .messages = "iverilog is not installed"};
  bool verilog = !files.empty();
  std::string line = "cd '" + directory.string() + "' && iverilog";
  for (const std::string& file : files) {
    verilog = verilog && std::filesystem::path(file).extension() == ".v";
  }
  line += verilog ? " -g2005" : " -g2012";
  if (!top.empty()) line += " -s '" + top + "'";
  for (const std::string& include : include_dirs) line += " -I '" + include + "'";
  line += " -o /dev/null";
  for (const std::string& file : files) line += " '" + file + "'";
  FILE* pipe = popen((line + " 2>&1").c_str(), "r");
  if (!pipe) return {.ok = false, .messages = "iverilog could not be started"};
  std::string messages;
  char chunk[4096];
  for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) messages.append(chunk, read);
  return {.ok = pclose(pipe) == 0, .messages = messages};
}

}  // namespace support
