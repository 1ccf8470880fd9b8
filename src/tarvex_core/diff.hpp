#pragma once

#include <string>
#include <string_view>

namespace tarvex_core {

// The unified diff of two versions of the file `name`; empty when they are equal. It is made for texts
// that differ in short runs: it takes linear time and is not always the shortest.
std::string unified_diff(std::string_view name, std::string_view old_text, std::string_view new_text);

}  // namespace tarvex_core
