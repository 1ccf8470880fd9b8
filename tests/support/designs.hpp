// The folder of whole designs that TARVEX_DESIGNS names, one design in each of its folders, whatever their names.
// The designs are no part of the repository, so without them the tests that read them skip, and say why.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Null unless TARVEX_DESIGNS names a folder.
inline const char* designs_root() {
  const char* root = std::getenv("TARVEX_DESIGNS");
  return root && std::filesystem::is_directory(root) ? root : nullptr;
}

// Why `designs_root` is null.
inline std::string no_designs() {
  const char* root = std::getenv("TARVEX_DESIGNS");
  if (!root) return "TARVEX_DESIGNS is not set";
  return "TARVEX_DESIGNS is `" + std::string(root) + "`, which is not a folder";
}

inline bool is_source(const std::filesystem::path& path) {
  static constexpr std::string_view Extensions[] = {".v", ".vh", ".sv", ".svh"};
  return std::ranges::find(Extensions, path.extension().string()) != std::end(Extensions);
}

// The Verilog and SystemVerilog files below a folder, in path order.
inline std::vector<std::filesystem::path> source_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

// The same, as paths relative to the folder.
inline std::vector<std::string> relative_source_files(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const std::filesystem::path& path : source_files(folder)) {
    files.push_back(path.lexically_relative(folder).string());
  }
  return files;
}

// Every design folder below TARVEX_DESIGNS, in name order; none without it. The designs read are printed, so that a
// run says what it judged; one that holds no source file is named as left out.
inline std::vector<std::filesystem::path> design_folders() {
  std::vector<std::filesystem::path> folders;
  const char* root = designs_root();
  if (!root) return folders;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::ranges::sort(folders);
  std::string read, empty;
  std::erase_if(folders, [&](const std::filesystem::path& folder) {
    const bool none = source_files(folder).empty();
    std::string& list = none ? empty : read;
    list += (list.empty() ? "" : ", ") + folder.filename().string();
    return none;
  });
  std::printf("designs in %s: %s\n", root, read.empty() ? "none" : read.c_str());
  if (!empty.empty()) std::printf("  left out, holding no Verilog source: %s\n", empty.c_str());
  return folders;
}

// Why `design_folders` is empty.
inline std::string no_design_folders() {
  if (!designs_root()) return no_designs();
  return "TARVEX_DESIGNS (`" + std::string(designs_root()) + "`) holds no folder with a Verilog source";
}

}  // namespace support
