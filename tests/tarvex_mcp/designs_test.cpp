// Whole designs, when TARVEX_DESIGNS names a directory of them (one design per subdirectory): the tools answer
// every file and a sample of names as a designer would check them by hand. `hierarchy` names tops; `outline`
// answers for every file; for random declared names `find` lists declarations and uses, and each listed use,
// opened, spells the name on that line; `check` of each file gives what `tarvex check` of the whole design gives
// for it. The designs are not part of the repository, so CI skips this. TARVEX_FIND_SAMPLES sets how many names
// are drawn over all designs (500 by default).
#include "tests/support/designs.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/diagnostics.hpp"
#include "tarvex_mcp/tools/find.hpp"
#include "tarvex_mcp/tools/hierarchy.hpp"
#include "tarvex_mcp/tools/outline.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_refactor/drive/mentions.hpp"

namespace tarvex_mcp::tools {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

json::Json arguments(std::initializer_list<std::pair<const char*, json::Json>> members) {
  json::Json object = json::Json::object();
  for (const auto& [key, value] : members) object[key] = value;
  return object;
}

project::Project load(const fs::path& design) {
  std::string log;
  return project::Project::load({.roots = {*base::os::canonical(base::Path(design.string()))}}, log);
}

// "kind name file:line" and "  file:3,7" lines: each use's line, and each unresolved mention's, opened, spells the
// name.
void expect_uses_spell(const fs::path& design, const std::string& name, const std::string& answer, int& uses) {
  for (const std::string& line : lines_of(answer)) {
    if (!line.starts_with("  ") || line.starts_with("  uses not listed") || line.find(':') == std::string::npos) {
      continue;
    }
    const std::string site = line.substr(2);
    const std::size_t colon = site.rfind(':');
    const std::vector<std::string> text = lines_of(read(design / site.substr(0, colon)));
    std::istringstream numbers(site.substr(colon + 1));
    for (std::string number; std::getline(numbers, number, ',');) {
      const std::size_t at = std::stoul(number);
      ASSERT_LE(at, text.size()) << site;
      EXPECT_TRUE(vlog_refactor::drive::mentions::word_in(text[at - 1], name).has_value())
          << name << " at " << site.substr(0, colon) << ":" << at;
      ++uses;
    }
  }
}

TEST(Designs, HierarchyOutlineAndFindAnswerAsTheFilesSay) {
  const std::vector<fs::path> all = support::design_folders();
  if (all.empty()) GTEST_SKIP() << support::no_design_folders();
  const char* samples_text = std::getenv("TARVEX_FIND_SAMPLES");
  const std::size_t samples = samples_text != nullptr ? std::stoul(samples_text) : 500;
  std::mt19937 random(15);
  int uses = 0;
  std::size_t asked = 0;
  for (const fs::path& design : all) {
    project::Project project = load(design);
    const Answer overview = hierarchy::hierarchy(project, json::Json::object());
    EXPECT_FALSE(overview.error) << design;
    EXPECT_THAT(overview.text, testing::HasSubstr(" top")) << design;

    std::vector<std::string> names;
    for (const auto& [path, stamp] : project.stamps) {
      project.walked = false;
      const Answer outlined = outline::outline(project, arguments({{"file", path.display()}}));
      EXPECT_FALSE(outlined.error) << path.display() << ": " << outlined.text;
      const auto analysis = project.analysis(path);
      if (!analysis) continue;
      for (const vlog_semantic::Symbol& symbol : (*analysis)->semantics.symbols) {
        if (!symbol.name.empty() && !symbol.name.starts_with('\\')) names.emplace_back(symbol.name);
      }
    }
    std::ranges::sort(names);
    names.erase(std::ranges::unique(names).begin(), names.end());
    std::ranges::shuffle(names, random);
    names.resize(std::min(names.size(), samples / all.size() + 1));
    const int uses_before = uses;
    asked += names.size();
    for (const std::string& name : names) {
      project.walked = false;
      const Answer found = find::find(project, arguments({{"name", name}, {"refs", true}}));
      ASSERT_FALSE(found.error) << name << ": " << found.text;
      EXPECT_THAT(found.text, testing::ContainsRegex(" " + name + " [^ ]+:[0-9]+\n")) << name;
      expect_uses_spell(design, name, found.text, uses);
    }
    std::cout << design.filename().string() << ": " << project.stamps.size() << " files outlined, " << names.size()
              << " names drawn, " << uses - uses_before << " uses opened and checked\n";
  }
  // Every name drawn is declared, so some use of one is listed, unless no file declares any.
  if (asked > 0) {
    EXPECT_GT(uses, 0);
  }
}

struct Expected {
  std::map<std::string, std::vector<std::string>> findings;  // by file, in the tool's layout
  std::set<std::string> broken;                              // files named as not parsing
};

// The command line's findings of the whole design. A file that does not parse is named once with its first error,
// where the tool lists every parse error as a finding: the two agree on which files those are.
Expected command_line(const fs::path& design) {
  const fs::path out = fs::temp_directory_path() / "tarvex-mcp-designs-check.out";
  const std::string command = "cd '" + design.string() + "' && '" TARVEX "' check . >'" + out.string() + "' 2>&1";
  static_cast<void>(std::system(command.c_str()));
  Expected found;
  for (std::string line : lines_of(read(out))) {
    if (line.starts_with("error: ")) {
      const std::size_t end = line.find(": ", 7);
      if (line.find(": parse error: ") == end || line.find(": lex error: ") == end) {
        std::string file = line.substr(7, end - 7);
        if (file.starts_with("./")) file.erase(0, 2);
        found.broken.insert(std::move(file));
      }
      continue;
    }
    if (line.starts_with("found ") || line.find(": ") == std::string::npos) continue;
    if (line.starts_with("./")) line.erase(0, 2);
    const std::size_t first = line.find(": ");
    line.replace(first, 2, " ");
    const std::size_t second = line.find(": ", first);
    if (second != std::string::npos) line.replace(second, 2, " ");
    found.findings[line.substr(0, line.find(':'))].push_back(line);
  }
  fs::remove(out);
  return found;
}

TEST(Designs, CheckFindsWhatTheCommandLineFinds) {
  const std::vector<fs::path> all = support::design_folders();
  if (all.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const fs::path& design : all) {
    Expected expected = command_line(design);
    project::Project project = load(design);
    std::size_t files = 0;
    std::size_t differing = 0;
    for (const auto& [path, stamp] : project.stamps) {
      const std::string shown = project.relative(path);
      std::vector<std::string> lines = lines_of(diagnostics::check(project, arguments({{"file", shown}})).text);
      if (lines == std::vector<std::string>{"ok"}) lines.clear();
      const std::size_t all = lines.size();
      std::erase_if(lines, [](const std::string& line) { return line.ends_with("[parse-error]"); });
      EXPECT_EQ(all != lines.size(), expected.broken.contains(shown)) << design.filename() << "/" << shown;
      std::ranges::sort(lines);
      std::vector<std::string>& wanted = expected.findings[shown];
      std::ranges::sort(wanted);
      if (all > 200) continue;  // a capped answer
      ++files;
      if (lines != wanted) ++differing;
      EXPECT_EQ(lines, wanted) << design.filename() << "/" << shown;
    }
    std::cout << design.filename().string() << ": " << files << " files compared, " << differing << " differ\n";
  }
}

}  // namespace
}  // namespace tarvex_mcp::tools
