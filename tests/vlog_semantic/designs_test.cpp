// Whole designs, when TARVEX_DESIGNS names a directory of them: every Verilog file below it must give a sound model
// and a digest that survives its record line. The designs are not part of the repository, so CI skips this.
#include "tests/support/designs.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/vlog_semantic/inspect.hpp"
#include "tests/vlog_semantic/project.hpp"

namespace {

namespace fs = std::filesystem;

// The files of every design, design by design.
std::vector<fs::path> design_files(const std::vector<fs::path>& designs) {
  std::vector<fs::path> files;
  for (const fs::path& design : designs) std::ranges::copy(support::source_files(design), std::back_inserter(files));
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
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const fs::path& design : designs) {
    std::size_t files = 0, unreadable = 0;
    for (const fs::path& path : support::source_files(design)) {
      const std::optional<std::string> text = utf8_text(path);
      if (!text) {
        ++unreadable;
        continue;
      }
      ++files;
      for (const std::string& fault : inspect_semantics::faults(*text)) ADD_FAILURE() << path.string() << ":" << fault;
    }
    std::printf("%s: %zu files modelled, %zu left out as not UTF-8\n", design.filename().c_str(), files, unreadable);
  }
}

// As a scan publishes them for an editor with a file open in the middle of the project: its folder first, then the
// rest in path order, 512 files at a time (a quarter of them, of fewer designs), and one file published again with
// other text.
TEST(Designs, AnIndexFedInPublicationsAnswersAsOneBuiltAfresh) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  using vlog_semantic::workspace::FileFacts;
  std::vector<FileFacts> records;
  for (const fs::path& path : design_files(designs)) {
    if (const std::optional<std::string> text = utf8_text(path))
      records.push_back(vlog_semantic::workspace::analyzed_facts(base::Path(path.string()), *text).facts);
  }
  if (records.size() < 2)
    GTEST_SKIP() << "the designs hold " << records.size() << " readable file, too few to publish in parts";
  const std::size_t batch = std::min<std::size_t>(512, (records.size() + 3) / 4);
  const fs::path folder = fs::path(records[records.size() / 2].path.bytes()).parent_path();
  std::ranges::stable_partition(
      records, [&](const FileFacts& facts) { return fs::path(facts.path.bytes()).parent_path() == folder; });
  records.push_back(
      vlog_semantic::workspace::analyzed_facts(records.front().path, "module changed; endmodule\n").facts);

  vlog_semantic::workspace::WorkspaceIndex published;
  std::size_t publications = 0;
  for (std::size_t at = 0; at < records.size(); at += batch, ++publications) {
    published.absorb({records.begin() + static_cast<std::ptrdiff_t>(at),
                      records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), at + batch))});
  }
  std::printf("%zu records published in %zu parts of %zu\n", records.size(), publications, batch);
  // A fresh index keeps the first record of a path, absorbing the last.
  std::vector<FileFacts> newest_first(records.rbegin(), records.rend());
  EXPECT_EQ(project::answers(published), project::answers(vlog_semantic::workspace::WorkspaceIndex(newest_first)));
}

}  // namespace
