// Programs that share no code with tarvex judge renames in two reference designs, when TARVEX_DESIGNS names their
// directory and yosys and iverilog are installed: for random ports, signals and parameters of picorv32 and of five
// ethernet modules, the netlist after the rename, with the new name written back as the old one, has the same lines
// as before, and picorv32's small test bench prints the same. The designs are not part of the repository, so CI
// skips this. TARVEX_JUDGED_RENAMES sets how many renames each design gets.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/designs.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/rename.hpp"
#include "vlog_refactor/rename/words.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_refactor {
namespace {

namespace fs = std::filesystem;
using vlog_semantic::SymbolKind;

std::string read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// yosys numbers the wires it makes, and orders the connections of a cell, by the names around them, so a new name
// renumbers them (`_012_`) and moves the comma that ends all connections but the last.
std::string without_wire_numbers(const std::string& line) {
  static const std::regex Number("_[0-9]+_");
  std::string text = std::regex_replace(line, Number, "_N_");
  if (text.ends_with(',')) text.pop_back();
  return text;
}

// The lines of a netlist in order of their text, with every whole-word spelling of `from` as `to` and the numbers
// of made-up wires left out.
std::vector<std::string> lines_of(const std::string& netlist, const std::string& from, const std::string& to) {
  std::vector<std::string> lines;
  std::istringstream in(netlist);
  for (std::string line; std::getline(in, line);) {
    std::string mapped;
    std::size_t at = 0;
    for (std::size_t hit = line.find(from); hit != std::string::npos; hit = line.find(from, hit + 1)) {
      const bool whole = (hit == 0 || !rename::is_word_char(line[hit - 1])) &&
                         (hit + from.size() >= line.size() || !rename::is_word_char(line[hit + from.size()]));
      if (!whole || hit < at) continue;
      mapped += line.substr(at, hit - at) + to;
      at = hit + from.size();
    }
    lines.push_back(without_wire_numbers(mapped + line.substr(at)));
  }
  std::ranges::sort(lines);
  return lines;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct Judged {
  std::string file;    // of the module, below the design
  std::string module;  // synthesised alone
};

struct RenameTally {
  int renamed = 0, refused = 0, warned = 0;
};

// Renames random signals, ports and parameters declared in the judged files and compares the netlists.
RenameTally judge(const fs::path& root, const std::vector<std::string>& scope_files, const std::vector<Judged>& judged,
                  int count, const std::string& simulation) {
  std::vector<scope::Source> sources;
  for (const std::string& file : scope_files) sources.push_back({base::Path(file), read(root / file)});
  const support::TempDir work;
  const auto write_all = [&](const std::vector<scope::Source>& files) {
    for (const auto& file : files) work.write(file.path.bytes(), file.text);
  };
  const auto netlist = [&](const Judged& j) {
    const std::string out = "net_" + j.module + ".v";
    // Without optimisation: yosys merges equal registers under whichever name it meets first, which a rename changes.
    if (run("yosys -q -p 'read_verilog " + j.file + "; proc; write_verilog -noattr " + out + "'") != 0) {
      return std::string("yosys failed");
    }
    return work.read(out);
  };
  const auto simulate = [&] {
    if (simulation.empty()) return std::string();
    run("iverilog -o sim " + simulation + " && vvp -n sim > sim.out");
    return work.read("sim.out");
  };
  write_all(sources);
  std::map<std::string, std::string> before;
  for (const Judged& j : judged) before[j.module] = netlist(j);
  const std::string simulated = simulate();

  struct Candidate {
    std::size_t file;
    std::uint32_t offset;
    std::string name;
    const Judged* judged;
  };
  std::vector<Candidate> candidates;
  for (const Judged& j : judged) {
    const auto file = std::ranges::find(sources, base::Path(j.file), &scope::Source::path) - sources.begin();
    const auto model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(sources[file].text).file);
    for (const auto& symbol : model.symbols) {
      if (!vlog_semantic::is_any_of(symbol.kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var, SymbolKind::Param,
                                    SymbolKind::Localparam)) {
        continue;
      }
      candidates.push_back({static_cast<std::size_t>(file), symbol.name_range.start, std::string(symbol.name), &j});
    }
  }
  std::mt19937_64 random(7);
  std::ranges::shuffle(candidates, random);
  RenameTally tally;
  for (int i = 0; i < count && i < static_cast<int>(candidates.size()); ++i) {
    const Candidate& c = candidates[i];
    // yosys picks among equal registers, and orders what it writes, by name: a new name that sorts where the old one
    // did keeps those choices, and a digit after the old name sorts right behind it.
    std::string to = c.name + "0";
    if (std::ranges::any_of(sources, [&](const scope::Source& s) { return rename::contains_word(s.text, to); })) {
      to = "tvx_judged_" + std::to_string(i);
    }
    trace::RenameTrace trace;
    const auto result = rename::renaming(sources, sources[c.file].path, c.offset, to, nullptr, trace);
    if (!result) {
      ++tally.refused;
      continue;
    }
    ++tally.renamed;
    // A rename that says it left a spelling unchanged (in a macro body, say) may well change the design: that is
    // what the warning tells the user.
    if (std::ranges::any_of(result->warnings,
                            [](const Warning& warning) { return warning.sentence.contains("was left unchanged"); })) {
      ++tally.warned;
      continue;
    }
    auto edited = sources;
    for (const auto& file : result->edits) {
      auto& text = std::ranges::find(edited, file.path, &scope::Source::path)->text;
      text = vlog_refactor::apply(text, file.edits);
    }
    write_all(edited);
    for (const Judged& j : judged) {
      const auto now = lines_of(netlist(j), to, c.name), was = lines_of(before[j.module], to, c.name);
      if (now == was) continue;
      std::vector<std::string> gained, lost;
      std::ranges::set_difference(now, was, std::back_inserter(gained));
      std::ranges::set_difference(was, now, std::back_inserter(lost));
      ADD_FAILURE() << "renaming " << c.name << " in " << c.judged->file << " changes the netlist of " << j.module
                    << ": gains `" << (gained.empty() ? "" : gained.front()) << "`, loses `"
                    << (lost.empty() ? "" : lost.front()) << "`";
    }
    EXPECT_EQ(simulate(), simulated) << c.name;
  }
  write_all(sources);
  return tally;
}

TEST(RenameJudges, NetlistsAndSimulationStayAlike) {
  const char* root = support::designs_root();
  if (!root) GTEST_SKIP() << support::no_designs();
  if (run("command -v yosys && command -v iverilog") != 0) GTEST_SKIP() << "yosys or iverilog is not installed";
  const char* wanted = std::getenv("TARVEX_JUDGED_RENAMES");
  const int count = wanted ? std::atoi(wanted) : 50;

  const RenameTally pico = judge(fs::path(root) / "picorv32", {"picorv32.v", "testbench_ez.v"},
                                 {{"picorv32.v", "picorv32"}}, count, "testbench_ez.v picorv32.v");
  std::printf("picorv32: renamed %d (with a warning of what was left %d) refused %d\n", pico.renamed, pico.warned,
              pico.refused);

  std::vector<std::string> rtl;
  for (const auto& entry : fs::directory_iterator(fs::path(root) / "verilog-ethernet" / "rtl")) {
    if (entry.path().extension() == ".v") rtl.push_back(entry.path().filename().string());
  }
  std::ranges::sort(rtl);
  const RenameTally ethernet = judge(fs::path(root) / "verilog-ethernet" / "rtl", rtl,
                                     {{"eth_mac_1g.v", "eth_mac_1g"},
                                      {"eth_phy_10g_rx_frame_sync.v", "eth_phy_10g_rx_frame_sync"},
                                      {"ip_eth_rx.v", "ip_eth_rx"},
                                      {"eth_axis_rx.v", "eth_axis_rx"},
                                      {"arp_eth_tx.v", "arp_eth_tx"}},
                                     count, "");
  std::printf("verilog-ethernet: renamed %d (with a warning of what was left %d) refused %d\n", ethernet.renamed,
              ethernet.warned, ethernet.refused);
}

}  // namespace
}  // namespace vlog_refactor
