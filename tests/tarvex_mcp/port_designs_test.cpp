// When TARVEX_DESIGNS names a folder of designs and yosys is installed: in each design, five inputs added through the
// tool `port` to the modules of up to five files that yosys reads, and to the modules they instantiate, half of them
// placed after a chosen port, leave yosys's netlists of those files as they were once the new inputs, which nothing
// drives, are taken out of them. The designs are not part of the repository, so CI skips this.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/port.hpp"
#include "tests/support/designs.hpp"
#include "tests/support/netlist.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace tarvex_mcp::tools {
namespace {

namespace fs = std::filesystem;

using support::read_bytes;

// The netlist's lines without the added inputs, which nothing drives.
std::vector<std::string> netlist_lines(const std::string& netlist) {
  static const std::regex InHeader(",\\s*tarvex_probe_[0-9]+\\b|\\btarvex_probe_[0-9]+\\s*,\\s*");
  static const std::regex Declared("^\\s*(input|wire)\\s+tarvex_probe_[0-9]+;\\s*$");
  static const std::regex Unconnected("^\\s*\\.tarvex_probe_[0-9]+\\(\\s*\\),?\\s*$");
  std::vector<std::string> lines = support::netlist_lines(std::regex_replace(netlist, InHeader, ""));
  std::erase_if(lines, [](const std::string& line) {
    return std::regex_match(line, Declared) || std::regex_match(line, Unconnected);
  });
  return lines;
}

struct Tally {
  int added = 0, placed = 0, refused = 0;
};

// The modules a file declares and those it instantiates that the project declares, with their files.
std::map<std::string, std::string> modules_of(project::Project& project, const fs::path& design,
                                              const std::string& file) {
  std::map<std::string, std::string> modules;
  const auto parse = vlog_parser::parse_source_tolerant(read_bytes(design / file));
  std::vector<std::string> names;
  for (const vlog_parser::ast::Item& item : parse.file.items) {
    if (const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>()) names.emplace_back(module->name.text);
  }
  vlog_refactor::ports::find::walk_instantiations(
      parse.file.items, [&](const auto& instantiation, bool) { names.emplace_back(instantiation.module_name.text); });
  for (const std::string& name : names) {
    if (const auto path = vlog_refactor::instantiate::module_definition(project.index, name)) {
      modules[name] = project.relative(*path);
    }
  }
  return modules;
}

// Five inputs added to the modules of up to five files of a design that yosys reads, and to those they instantiate.
Tally judge(const fs::path& source, std::mt19937& random, int& probe) {
  const support::TempDir work;
  const std::vector<std::string> files = support::relative_source_files(source);
  // yosys needs no file-wide directives.
  static const std::regex FileWide("^[ \t]*`(timescale|resetall|default_nettype)\\b[^\n]*", std::regex::multiline);
  for (const std::string& file : files) {
    work.write("design/" + file, std::regex_replace(read_bytes(source / file), FileWide, ""));
  }
  const fs::path design = work.absolute("design");
  const std::vector<std::string> judged = support::files_yosys_reads(design, files, 5, random);
  const std::string name = source.filename().string();
  Tally tally;
  if (judged.empty()) {
    std::printf("%s: skipped, yosys reads none of its files alone\n", name.c_str());
    return tally;
  }
  std::string log;
  project::Project project =
      project::Project::load({.roots = {*base::os::canonical(base::Path(design.string()))}}, log);

  std::map<std::string, std::string> candidates;
  std::set<std::string> checked(judged.begin(), judged.end());
  for (const std::string& file : judged) {
    for (const auto& [module, declaring] : modules_of(project, design, file)) {
      candidates[module] = declaring;
      checked.insert(declaring);
    }
  }
  // A file the modules come from that yosys does not read alone says nothing of the edit.
  std::map<std::string, std::vector<std::string>> before;
  for (const std::string& file : checked) {
    const std::string netlist = support::netlist_of_file(design, file);
    if (!netlist.starts_with("yosys failed")) before[file] = netlist_lines(netlist);
  }
  const std::vector<std::pair<std::string, std::string>> modules(candidates.begin(), candidates.end());
  std::printf("%s: %zu files judged, %zu modules to add to\n", name.c_str(), before.size(), modules.size());
  if (modules.empty()) return tally;

  for (int call = 0; call < 5; ++call) {
    const auto& [module, declaring] = modules[random() % modules.size()];
    json::Json arguments = {{"module", module}, {"add", "input wire tarvex_probe_" + std::to_string(probe++)}};
    if (call % 2 == 1) {
      const auto parse = vlog_parser::parse_source_tolerant(read_bytes(design / declaring));
      const auto found = vlog_refactor::ports::find::find_module(parse.file.items, module);
      const auto ports = found ? vlog_refactor::ports::find::declared_ports(found->declaration->ports)
                               : std::vector<vlog_refactor::ports::find::DeclaredPort>{};
      if (!ports.empty()) arguments["after"] = ports[random() % ports.size()].name;
    }
    project.walked = false;
    const Answer answer = port::port(project, arguments);
    std::printf("  %s\n    %s%s", json::write(arguments).c_str(), answer.text.c_str(), answer.error ? "\n" : "");
    if (answer.error) {
      ++tally.refused;
    } else {
      ++(arguments.contains("after") ? tally.placed : tally.added);
    }
  }
  for (const auto& [file, lines] : before) {
    EXPECT_EQ(netlist_lines(support::netlist_of_file(design, file)), lines) << name << "/" << file;
  }
  std::printf("%s: added %d at the end, %d after a port, refused %d\n", name.c_str(), tally.added, tally.placed,
              tally.refused);
  return tally;
}

TEST(PortDesigns, AddedInputsLeaveTheNetlistsAlike) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  if (!support::has_yosys()) GTEST_SKIP() << "yosys is not installed";
  std::mt19937 random(17);
  int probe = 0, tried = 0;
  for (const fs::path& design : designs) {
    const Tally tally = judge(design, random, probe);
    tried += tally.added + tally.placed + tally.refused;
  }
  if (tried == 0) GTEST_SKIP() << "no design holds a module in a file yosys reads";
}

}  // namespace
}  // namespace tarvex_mcp::tools
