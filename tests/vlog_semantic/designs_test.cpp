// Whole designs, when TARVEX_DESIGNS names a directory of them: every Verilog file below it must give a sound model
// and a digest that survives its record line. The designs are not part of the repository, so CI skips this.
#include "tests/support/designs.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/vlog_semantic/inspect.hpp"
#include "tests/vlog_semantic/project.hpp"

namespace {

namespace fs = std::filesystem;

bool is_verilog(const fs::path& path) {
  static constexpr std::string_view Extensions[] = {".v", ".vh", ".sv", ".svh"};
  return std::ranges::find(Extensions, path.extension().string()) != std::end(Extensions);
}

std::vector<fs::path> design_files(const char* root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && is_verilog(entry.path())) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

std::optional<std::string> utf8_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

TEST(Designs, EveryFileGivesASoundModel) {
  const char* root = support::designs_root();
  if (!root) GTEST_SKIP() << support::no_designs();
  const std::vector<fs::path> files = design_files(root);
  ASSERT_FALSE(files.empty());

  for (const fs::path& path : files) {
    const std::optional<std::string> text = utf8_text(path);
    if (!text) continue;
    for (const std::string& fault : inspect_semantics::faults(*text)) ADD_FAILURE() << path.string() << ":" << fault;
  }
}

// As a scan publishes them for an editor with a file open in the middle of the project: its folder first, then the
// rest in path order, 512 files at a time, and one file published again with other text.
TEST(Designs, AnIndexFedInPublicationsAnswersAsOneBuiltAfresh) {
  const char* root = support::designs_root();
  if (!root) GTEST_SKIP() << support::no_designs();
  using vlog_semantic::workspace::FileFacts;
  std::vector<FileFacts> records;
  for (const fs::path& path : design_files(root)) {
    if (const std::optional<std::string> text = utf8_text(path))
      records.push_back(vlog_semantic::workspace::analyzed_facts(base::Path(path.string()), *text).facts);
  }
  ASSERT_GT(records.size(), 1024u);
  const fs::path folder = fs::path(records[records.size() / 2].path.bytes()).parent_path();
  std::ranges::stable_partition(
      records, [&](const FileFacts& facts) { return fs::path(facts.path.bytes()).parent_path() == folder; });
  records.push_back(
      vlog_semantic::workspace::analyzed_facts(records.front().path, "module changed; endmodule\n").facts);

  vlog_semantic::workspace::WorkspaceIndex published;
  for (std::size_t at = 0; at < records.size(); at += 512) {
    published.absorb({records.begin() + static_cast<std::ptrdiff_t>(at),
                      records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), at + 512))});
  }
  // A fresh index keeps the first record of a path, absorbing the last.
  std::vector<FileFacts> newest_first(records.rbegin(), records.rend());
  EXPECT_EQ(project::answers(published), project::answers(vlog_semantic::workspace::WorkspaceIndex(newest_first)));
}

}  // namespace
