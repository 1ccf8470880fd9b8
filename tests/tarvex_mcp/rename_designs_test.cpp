// When TARVEX_DESIGNS names a folder of designs and yosys is installed: in each design, random declarations of up to
// five files that yosys reads, renamed one after the other through the program's tool `rename`, leave yosys's netlist
// of every file they touched that yosys read before as it was once the new names are mapped back. A refusal leaves
// every byte. The new name is the old one and a "0", which yosys sorts right behind the old one, so that it walks names
// in the same order. The designs are not part of the repository, so CI skips this.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <ranges>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/designs.hpp"
#include "tests/support/netlist.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_mcp/session.hpp"

namespace tarvex_mcp {
namespace {

namespace fs = std::filesystem;

using support::netlist_lines;
using support::read_bytes;

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Every whole-word `from` in `text` spelled `to`.
std::string replace_word(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + from.size())) {
    const std::size_t end = at + from.size();
    if ((at > 0 && is_name_char(text[at - 1])) || (end < text.size() && is_name_char(text[end]))) continue;
    out.append(text, done, at - done).append(to);
    done = end;
  }
  return out.append(text, done);
}

bool spells(const std::string& text, const std::string& word) { return replace_word(text, word, "") != text; }

struct Declared {
  std::string name, unit;  // the unit is empty for a unit itself
};

// The declarations of an `outline` answer: lines of indentation, a kind word, the name, two blanks and a line or a
// range of lines. The range starts where the declaration does, which may be above its name's line, so the unit
// picks the declaration instead.
std::vector<Declared> declarations(const std::string& outline) {
  static const std::regex Entry("^( *)[a-z_]+ ([A-Za-z_][A-Za-z0-9_$]*)  [0-9]");
  std::vector<Declared> found;
  std::string unit;
  std::istringstream in(outline);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, Entry)) continue;
    if (match[1].length() == 0) unit = match[2];
    found.push_back({match[2], match[1].length() == 0 ? "" : unit});
  }
  return found;
}

struct Tally {
  bool skipped = false;  // yosys reads none of the design's files alone
  int renamed = 0, warned = 0, refused = 0;
  std::map<std::string, int> refusals;
};

Tally judge(const fs::path& source, std::mt19937& random) {
  const support::TempDir work;
  const std::vector<std::string> files = support::relative_source_files(source);
  for (const std::string& file : files) {
    work.write("design/" + file, read_bytes(source / file));
    work.write("original/" + file, read_bytes(source / file));
  }
  const fs::path design = work.absolute("design");
  const std::vector<std::string> judged = support::files_yosys_reads(design, files, 5, random);
  Tally tally;
  if (judged.empty()) {
    std::printf("%s: skipped, yosys reads none of its files alone\n", source.filename().c_str());
    tally.skipped = true;
    return tally;
  }
  const auto texts = [&] {
    std::map<std::string, std::string> all;
    for (const std::string& file : files) all[file] = read_bytes(design / file);
    return all;
  };
  const std::map<std::string, std::string> original = texts();

  pipes::Session session({"--root", design.string()}, work.absolute("err"));
  std::vector<std::pair<std::string, std::string>> renamed;  // old, new
  std::set<std::string> taken;
  for (int attempt = 0; tally.renamed + tally.warned + tally.refused < 30 && attempt < 300; ++attempt) {
    const std::string& file = judged[random() % judged.size()];
    const std::vector<Declared> found = declarations(session.call("outline", {{"file", file}}));
    if (found.empty()) continue;
    const Declared& pick = found[random() % found.size()];
    const std::string fresh = pick.name + "0";
    // The mapping back must be one to one: the new name is spelled nowhere yet, and no name is renamed twice.
    const std::map<std::string, std::string> now = texts();
    if (taken.contains(pick.name) ||
        std::ranges::any_of(now, [&](const auto& entry) { return spells(entry.second, fresh); })) {
      continue;
    }
    const std::string qualifier = pick.unit.empty() ? "" : pick.unit + ".";
    const std::string answer =
        session.call("rename", {{"name", qualifier + pick.name}, {"new_name", fresh}, {"file", file}});
    std::printf("  %s %s%s -> %s\n    %s\n", file.c_str(), qualifier.c_str(), pick.name.c_str(), fresh.c_str(),
                answer.c_str());
    if (answer.starts_with("error: ")) {
      ++tally.refused;
      ++tally.refusals[answer];
      EXPECT_EQ(texts(), now) << "a refusal changed a file: " << answer;
      continue;
    }
    EXPECT_TRUE(answer.starts_with("renamed ")) << answer;
    // Text the program does not preprocess (a macro's body or arguments) keeps the old name, as the answer warns;
    // renaming back must then give the design as it was.
    if (answer.contains("\nwarning: ") || answer.contains("\nunresolved:")) {
      ++tally.warned;
      const std::string back =
          session.call("rename", {{"name", qualifier + fresh}, {"new_name", pick.name}, {"file", file}});
      EXPECT_TRUE(back.starts_with("renamed ")) << back;
      continue;
    }
    ++tally.renamed;
    taken.insert(fresh);
    renamed.emplace_back(pick.name, fresh);
  }

  const std::map<std::string, std::string> after = texts();
  for (const std::string& file : files) {
    if (after.at(file) == original.at(file)) continue;
    const std::string was = support::netlist_of_file(work.absolute("original"), file);
    if (was.starts_with("yosys failed") || support::binds_by_wildcard(original.at(file))) continue;
    std::string mapped = support::netlist_of_file(design, file);
    for (const auto& [old_name, new_name] : std::views::reverse(renamed)) {
      mapped = replace_word(mapped, new_name, old_name);
    }
    EXPECT_EQ(netlist_lines(mapped), netlist_lines(was)) << source.filename() << "/" << file << " after the renames";
  }
  return tally;
}

TEST(RenameDesigns, RenamesLeaveTheNetlistsAlike) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  if (!support::has_yosys()) GTEST_SKIP() << "yosys is not installed";
  std::mt19937 random(17);
  int tried = 0;
  for (const fs::path& design : designs) {
    const Tally tally = judge(design, random);
    tried += tally.renamed + tally.warned + tally.refused;
    if (tally.skipped) continue;
    std::printf("%s: renamed %d, renamed with warnings and back %d, refused %d\n", design.filename().c_str(),
                tally.renamed, tally.warned, tally.refused);
    for (const auto& [sentence, count] : tally.refusals) std::printf("    %3d  %s\n", count, sentence.c_str());
  }
  if (tried == 0) GTEST_SKIP() << "no design holds a declaration in a file yosys reads";
}

}  // namespace
}  // namespace tarvex_mcp
