// A write of several files survives a power cut at any moment, as a database's journal does: the staged texts and the
// journal are on the disk before the first replacement, and the names the replacements changed before the journal
// goes. The order is read from the system calls of the agent's rename.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "json/json.hpp"
#include "tests/faults/faults.hpp"
#include "tests/tarvex_mcp/pipes.hpp"

namespace faults {
namespace {

struct Step {
  std::string call;
  std::vector<std::string> paths;
};

std::vector<Step> steps_in(const std::string& log) {
  std::vector<Step> steps;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Step step;
    words >> step.call;
    for (std::string path; words >> path;) step.paths.push_back(path);
    steps.push_back(std::move(step));
  }
  return steps;
}

std::string parent_of(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

bool is_own_file(const std::string& path) {
  return path.ends_with(".tarvex-tmp") ||
         (path.find("/.tarvex-write.") != std::string::npos && !path.ends_with(".lock"));
}

TEST(Durability, AWriteOfSeveralFilesSyncsBeforeItsFirstReplacementAndAfterItsLast) {
  if (!tracing_allowed()) GTEST_SKIP() << "system calls cannot be traced here";
  support::TempDir dir({{".git/HEAD", ""},
                        {"lib/other.sv", "module other;\n  leaf u ();\nendmodule\n"},
                        {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
                        {"rtl/top.sv", "module top;\n  leaf u ();\nendmodule\n"}});
  const std::string root = std::filesystem::canonical(dir.absolute("")).string();
  const std::vector<std::string> targets = {root + "/lib/other.sv", root + "/rtl/leaf.sv", root + "/rtl/top.sv"};
  const json::Json call = {{"jsonrpc", "2.0"},
                           {"id", 2},
                           {"method", "tools/call"},
                           {"params", {{"name", "rename"}, {"arguments", {{"name", "leaf"}, {"new_name", "leaf2"}}}}}};
  const std::string script =
      tarvex_mcp::pipes::lines({R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})", json::write(call)});
  const std::string log = dir.absolute(".log");
  {
    const Environment tracing = logged(root, log);
    ASSERT_EQ(tarvex_mcp::pipes::run(dir, "--root '" + root + "'", script).code, 0);
  }
  ASSERT_EQ(dir.read("rtl/top.sv"), "module top;\n  leaf2 u ();\nendmodule\n");
  const std::vector<Step> steps = steps_in(dir.read(".log"));

  std::vector<std::size_t> replacements;
  std::size_t journal_gone = steps.size();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.call == "rename" && std::ranges::find(targets, step.paths.back()) != targets.end()) {
      replacements.push_back(i);
    }
    if (step.call == "unlink" && step.paths[0].find("/.tarvex-write.") != std::string::npos &&
        !step.paths[0].ends_with(".lock")) {
      journal_gone = i;
    }
  }
  ASSERT_THAT(replacements, testing::SizeIs(3));
  const auto synced_between = [&](const std::string& path, std::size_t after, std::size_t before) {
    for (std::size_t i = after + 1; i < before; ++i) {
      if (steps[i].call == "fsync" && steps[i].paths[0] == path) return true;
    }
    return false;
  };
  // Each staged text and the journal, after its last write; each folder that names one, after the last is made.
  std::map<std::string, std::size_t> last_written;
  std::map<std::string, std::size_t> last_made_in;
  for (std::size_t i = 0; i < replacements.front(); ++i) {
    const std::string& path = steps[i].paths[0];
    if (!is_own_file(path)) continue;
    if (steps[i].call == "write") last_written[path] = i;
    if (steps[i].call == "open") last_made_in[parent_of(path)] = i;
  }
  EXPECT_THAT(last_written, testing::SizeIs(4));  // three staged texts and the journal
  for (const auto& [path, written] : last_written) {
    EXPECT_TRUE(synced_between(path, written, replacements.front())) << path;
  }
  EXPECT_THAT(last_made_in, testing::SizeIs(3));
  for (const auto& [folder, made] : last_made_in) {
    EXPECT_TRUE(synced_between(folder, made, replacements.front())) << folder;
  }
  for (const std::string& folder : {root + "/lib", root + "/rtl"}) {
    EXPECT_TRUE(synced_between(folder, replacements.back(), journal_gone)) << folder;
  }
}

}  // namespace
}  // namespace faults
