#pragma once

// yosys as a judge of what a design means: the netlist of one file, and its lines with what yosys makes up after
// source positions taken out, so that netlists of a design before and after an edit compare equal when the edit kept
// its meaning.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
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

// yosys under bounds of time and memory, for `script`: a design that unrolls a wide LFSR takes it minutes and
// gigabytes, and a judge that gives up on it says no less of an edit than one that waits.
inline std::string yosys_command(const std::string& script) {
  return "ulimit -v 4194304 && timeout 20 yosys -q -p '" + script + "'";
}

inline bool has_yosys() { return run_quietly("command -v yosys 2>&1") == 0; }

// One file of `design` read alone: the modules it instantiates from other files stay cells of their own.
inline std::string netlist_of_file(const std::filesystem::path& design, const std::string& file) {
  const TempDir out;
  const std::string script = "read_verilog -sv " + file + "; proc; write_verilog -noattr " + out.absolute("out.v");
  if (run_quietly("cd '" + design.string() + "' && " + yosys_command(script) + " 2>'" + out.absolute("err") + "'") !=
      0) {
    return "yosys failed: " + read_bytes(out.absolute("err"));
  }
  return read_bytes(out.absolute("out.v"));
}

// Whether a text connects an instance by `.*`: yosys binds it only where it knows the module, so the netlist of that
// file read alone shows nothing of what the `.*` binds, and one with the binding written out differs from it.
inline bool binds_by_wildcard(const std::string& text) {
  static const std::regex Wildcard("[(,]\\s*\\.\\s*\\*\\s*[,)]");
  return std::regex_search(text, Wildcard);
}

// Up to `wanted` of a design's `.v` and `.sv` files (paths relative to `design`), in the order `random` draws them,
// of which yosys reads alone a module or more and that connect no instance by `.*`; a SystemVerilog design may give
// yosys few, so at most four times as many are tried. In path order.
template <typename Random>
std::vector<std::string> files_yosys_reads(const std::filesystem::path& design, std::vector<std::string> files,
                                           std::size_t wanted, Random& random) {
  std::erase_if(files, [&](const std::string& file) {
    return (!file.ends_with(".v") && !file.ends_with(".sv")) || binds_by_wildcard(read_bytes(design / file));
  });
  std::ranges::shuffle(files, random);
  std::vector<std::string> read;
  for (std::size_t tried = 0; tried < files.size() && tried < 4 * wanted && read.size() < wanted; ++tried) {
    const std::string netlist = netlist_of_file(design, files[tried]);
    if (!netlist.starts_with("yosys failed") && netlist.find("module ") != std::string::npos) {
      read.push_back(files[tried]);
    }
  }
  std::ranges::sort(read);
  return read;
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
