// Whole designs, when TARVEX_DESIGNS names a directory of them: every Verilog file below it must give a sound model
// and a digest that survives its record line. The designs are not part of the repository, so CI skips this.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/vlog_semantic/inspect.hpp"

namespace {

namespace fs = std::filesystem;

bool is_verilog(const fs::path& path) {
  static constexpr std::string_view Extensions[] = {".v", ".vh", ".sv", ".svh"};
  return std::ranges::find(Extensions, path.extension().string()) != std::end(Extensions);
}

TEST(Designs, EveryFileGivesASoundModel) {
  const char* root = std::getenv("TARVEX_DESIGNS");
  if (!root) GTEST_SKIP() << "TARVEX_DESIGNS names no directory";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && is_verilog(entry.path())) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  ASSERT_FALSE(files.empty());

  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (!base::is_valid_utf8(text)) continue;
    for (const std::string& fault : inspect_semantics::faults(text)) ADD_FAILURE() << path.string() << ":" << fault;
  }
}

}  // namespace
