// Programs that share no code with tarvex judge renames in whole designs, when TARVEX_DESIGNS names a folder of them
// and yosys and iverilog are installed: for random ports, signals and parameters of up to five files of each design
// that yosys reads, the netlist of every such file after the rename, with the new name written back as the old one,
// has the same lines as before, and a test bench of the design, where Icarus Verilog runs one to its end, prints the
// same; the files such a bench needs are drawn first. The designs are not part of the repository, so CI skips this.
// TARVEX_JUDGED_RENAMES sets how many renames each design gets.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/designs.hpp"
#include "tests/support/needed_files.hpp"
#include "tests/support/netlist.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"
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

int run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

struct RenameTally {
  int renamed = 0, refused = 0, warned = 0;
};

// A test bench of a design that Icarus Verilog runs to its end within a bound: a module without ports, in a `.v` file
// that calls `$finish`, with the files it needs, in the order Icarus reads them. At most three are tried, those
// nearest the design's top first.
struct Bench {
  std::vector<std::string> files;  // relative to the design
  std::string arguments() const {
    std::string line;
    for (const std::string& file : files) line += " '" + file + "'";
    return line;
  }
};

std::optional<Bench> test_bench(const fs::path& root, const std::vector<std::string>& files) {
  std::map<std::string, std::string> texts;
  support::Declaring declaring;
  for (const std::string& file : files) {
    const std::string& text = texts.emplace(file, read(root / file)).first->second;
    if (file.ends_with(".v")) support::declare(file, text, declaring);
  }
  // A design's own benches lie nearer its top than those of the designs it carries.
  std::vector<std::string> candidates;
  for (const auto& [file, text] : texts) {
    if (file.ends_with(".v") && text.contains("$finish")) candidates.push_back(file);
  }
  std::ranges::stable_sort(candidates, {}, [](const std::string& file) { return std::ranges::count(file, '/'); });
  int tried = 0;
  for (const std::string& file : candidates) {
    const std::string& text = texts.at(file);
    if (tried == 3) break;
    const auto parse = vlog_parser::parse_source_tolerant(text);
    const bool bench = std::ranges::any_of(parse.file.items, [](const vlog_parser::ast::Item& item) {
      const auto* module = item.get_if<vlog_parser::ast::ModuleDecl>();
      return module && ports::find::declared_ports(module->ports).empty();
    });
    if (!bench) continue;
    ++tried;
    const Bench found{support::needed_files({file}, texts, declaring)};
    const support::TempDir out;
    if (run("cd '" + root.string() + "' && iverilog -o '" + out.absolute("sim") + "'" + found.arguments() +
            " && timeout 20 vvp -n '" + out.absolute("sim") + "' > '" + out.absolute("sim.out") + "'") == 0 &&
        !out.read("sim.out").empty()) {
      return found;
    }
  }
  return std::nullopt;
}

// Renames random signals, ports and parameters declared in the judged files and compares the netlists.
RenameTally judge(const fs::path& root, const std::vector<std::string>& scope_files,
                  const std::vector<std::string>& judged, const std::optional<Bench>& bench, int count) {
  std::vector<scope::Source> sources;
  for (const std::string& file : scope_files) sources.push_back({base::Path(file), read(root / file)});
  const support::TempDir work;
  const auto write_all = [&](const std::vector<scope::Source>& files) {
    for (const auto& file : files) work.write(file.path.bytes(), file.text);
  };
  // Without optimisation: yosys merges equal registers under whichever name it meets first, which a rename changes.
  const auto netlist = [&](const std::string& file) { return support::netlist_of_file(work.absolute(""), file); };
  write_all(sources);
  const std::string simulation = bench ? bench->arguments() : "";
  const auto simulate = [&] {
    if (simulation.empty()) return std::string();
    run("cd '" + work.absolute("") + "' && iverilog -o sim" + simulation + " && timeout 20 vvp -n sim > sim.out");
    return work.read("sim.out");
  };
  std::map<std::string, std::string> before;
  for (const std::string& file : judged) before[file] = netlist(file);
  const std::string simulated = simulate();
  std::printf("  judged:");
  for (const std::string& file : judged) std::printf(" %s", file.c_str());
  std::printf("\n  simulated: %s\n", simulation.empty() ? "no test bench runs to its end" : simulation.c_str());

  struct Candidate {
    std::size_t file;
    std::uint32_t offset;
    std::string name;
    const std::string* judged;
  };
  std::vector<Candidate> candidates;
  for (const std::string& j : judged) {
    const auto file = std::ranges::find(sources, base::Path(j), &scope::Source::path) - sources.begin();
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
    std::vector<std::string> touched;
    for (const auto& file : result->edits) {
      auto& text = std::ranges::find(edited, file.path, &scope::Source::path)->text;
      text = vlog_refactor::apply(text, file.edits);
      touched.push_back(file.path.bytes());
    }
    write_all(edited);
    // A file the rename left alone keeps its netlist: yosys reads each alone.
    for (const std::string& j : judged) {
      if (std::ranges::find(touched, j) == touched.end()) continue;
      const auto now = lines_of(netlist(j), to, c.name), was = lines_of(before[j], to, c.name);
      if (now == was) continue;
      std::vector<std::string> gained, lost;
      std::ranges::set_difference(now, was, std::back_inserter(gained));
      std::ranges::set_difference(was, now, std::back_inserter(lost));
      ADD_FAILURE() << "renaming " << c.name << " in " << *c.judged << " changes the netlist of " << j << ": gains `"
                    << (gained.empty() ? "" : gained.front()) << "`, loses `" << (lost.empty() ? "" : lost.front())
                    << "`";
    }
    // A bench none of whose files the rename touched prints what it printed.
    const bool simulated_files_touched = bench && std::ranges::any_of(touched, [&](const std::string& file) {
                                           return std::ranges::find(bench->files, file) != bench->files.end();
                                         });
    if (simulated_files_touched) {
      EXPECT_EQ(simulate(), simulated) << c.name;
    }
  }
  write_all(sources);
  return tally;
}

TEST(RenameJudges, NetlistsAndSimulationStayAlike) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  if (run("command -v yosys && command -v iverilog") != 0) GTEST_SKIP() << "yosys or iverilog is not installed";
  const char* wanted = std::getenv("TARVEX_JUDGED_RENAMES");
  const int count = wanted ? std::atoi(wanted) : 50;
  std::mt19937_64 random(7);
  int tried = 0;
  for (const fs::path& design : designs) {
    const std::string name = design.filename().string();
    const std::vector<std::string> files = support::relative_source_files(design);
    // The files of a test bench that yosys reads come first, so that renames in them are simulated too.
    const std::optional<Bench> bench = test_bench(design, files);
    std::vector<std::string> judged =
        bench ? support::files_yosys_reads(design, bench->files, 2, random) : std::vector<std::string>{};
    // A module that several files declare (a design's examples each carry a copy) is refused a rename, rightly,
    // and so says nothing of what a rename does: the other files drawn declare their modules alone.
    std::map<std::string, int> declarations;
    std::map<std::string, std::vector<std::string>> modules;
    for (const std::string& file : files) {
      if (!file.ends_with(".v") && !file.ends_with(".sv")) continue;
      support::Declaring own;
      support::declare(file, read(design / file), own);
      for (const auto& [module, path] : own) {
        ++declarations[module];
        modules[file].push_back(module);
      }
    }
    std::vector<std::string> others = files;
    std::erase_if(others, [&](const std::string& file) {
      return std::ranges::find(judged, file) != judged.end() ||
             std::ranges::any_of(modules[file], [&](const std::string& module) { return declarations[module] > 1; });
    });
    std::ranges::copy(support::files_yosys_reads(design, others, 5 - judged.size(), random),
                      std::back_inserter(judged));
    std::ranges::sort(judged);
    if (judged.empty()) {
      std::printf("%s: skipped, yosys reads none of its files alone\n", name.c_str());
      continue;
    }
    std::printf("%s\n", name.c_str());
    const RenameTally tally = judge(design, files, judged, bench, count);
    tried += tally.renamed + tally.refused;
    std::printf("%s: renamed %d (with a warning of what was left %d) refused %d\n", name.c_str(), tally.renamed,
                tally.warned, tally.refused);
  }
  if (tried == 0) GTEST_SKIP() << "no design holds a declaration in a file yosys reads";
}

}  // namespace
}  // namespace vlog_refactor
