// The folder of whole designs that TARVEX_DESIGNS names, one design in each of its folders. The designs are no part
// of the repository, so without them the tests that read them skip, and say why.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace support
