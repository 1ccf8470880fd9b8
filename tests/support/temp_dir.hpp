#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace support {

// A fresh folder that is the current directory for as long as it lives, so tests use short relative paths.
class TempDir {
 public:
  // Pairs of a path and the file's content.
  TempDir(std::initializer_list<std::pair<std::string, std::string>> files = {}) {
    do {
      root_ = std::filesystem::temp_directory_path() / ("tarvex-test-" + std::to_string(std::random_device()()));
    } while (!std::filesystem::create_directory(root_));
    std::filesystem::current_path(root_);
    root_ = std::filesystem::current_path();
    for (const auto& [path, content] : files) write(path, content);
  }
  TempDir(const TempDir&) = delete;
  ~TempDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

  std::string absolute(const std::string& path) const { return root_ / path; }

  void write(const std::string& path, const std::string& content) const {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
  }

  void link(const std::string& path, const std::string& target) const {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::filesystem::create_symlink(target, root_ / path);
  }

  std::string read(const std::string& path) const {
    std::ostringstream content;
    content << std::ifstream(root_ / path, std::ios::binary).rdbuf();
    return content.str();
  }

  // The sorted names in one of its directories.
  std::vector<std::string> names(const std::string& directory = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / directory)) {
      names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    return names;
  }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
  std::filesystem::path root_;
};

}  // namespace support
