#pragma once

// yosys as a judge of what a design means: the netlist of one file, and its lines with what yosys makes up after
// source positions taken out, so that netlists of a design before and after an edit compare equal when the edit kept
// its meaning.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace support {

// Runs a shell command with its standard output thrown away; its exit status.
inline int run_quietly(const std::string& command) { return std::system((command + " >/dev/null").c_str()); }

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

inline bool has_yosys() { return run_quietly("command -v yosys 2>&1") == 0; }

// One file of `design` read alone: the modules it instantiates from other files stay cells of their own.
inline std::string netlist_of_file(const std::filesystem::path& design, const std::string& file) {
  const TempDir out;
  const std::string script = "read_verilog -sv " + file + "; proc; write_verilog -noattr " + out.absolute("out.v");
  if (run_quietly("cd '" + design.string() + "' && yosys -q -p '" + script + "' 2>'" + out.absolute("err") + "'") !=
      0) {
    return "yosys failed: " + read_bytes(out.absolute("err"));
  }
  return read_bytes(out.absolute("out.v"));
}

// The netlist's lines, sorted: without the names yosys makes after source lines and a counter, which any edit above
// them moves, and without the comma that ends every connection but the last. yosys wraps a long module header, so
// where it breaks depends on the length of the names before: a header becomes one line, with no blank beside its
// punctuation.
inline std::vector<std::string> netlist_lines(std::string netlist) {
  static const std::regex Made("\\$[^ ]*\\.s?v:[0-9.-]+\\$[0-9]+|_[0-9]+_");
  static const std::regex Blanks("\\s*([(),])\\s*|\\s+$");
  static const std::regex Spaces("\\s+");
  for (std::size_t at = netlist.find("module "); at != std::string::npos; at = netlist.find("\nmodule ", at + 1)) {
    const std::size_t end = netlist.find(");", at);
    if (end == std::string::npos) break;
    const std::string header = std::regex_replace(netlist.substr(at, end - at), Spaces, " ");
    netlist.replace(at, end - at, std::regex_replace(header, Blanks, "$1"));
  }
  std::vector<std::string> lines;
  std::istringstream in(netlist);
  for (std::string line; std::getline(in, line);) {
    std::string text = std::regex_replace(line, Made, "$N");
    if (text.ends_with(',')) text.pop_back();
    lines.push_back(text);
  }
  std::ranges::sort(lines);
  return lines;
}

}  // namespace support
