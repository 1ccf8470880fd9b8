// Which paths a walk takes: source extensions, exclude patterns and `.gitignore` files.
// In every pattern `*` stands for any run of characters within one name, and nothing else is special.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"

namespace tarvex_core {

inline constexpr std::array<std::string_view, 4> SourceExtensions{"v", "sv", "vh", "svh"};

bool is_source(const base::Path& path);

// Whether the pattern matches the last components of the path, as it is spelled: `gen/*.sv` matches
// `p/gen/a.sv`, and `build` matches `p/build` but nothing below it.
bool matches_pattern(const base::Path& path, std::string_view pattern);
// The last name of the pattern, which the last component of every path that it matches fits: `*.sv` of `gen/*.sv`.
// None for a pattern that matches nothing.
std::optional<std::string_view> last_name(std::string_view pattern);
bool is_excluded(const base::Path& path, std::span<const std::string> patterns);

struct IgnoreRule {
  std::vector<std::string> pieces;
  bool negated;
  bool directories_only;
  bool anchored;  // to the directory of its file; otherwise the one piece matches a name at any depth
};

struct IgnoreFile {
  std::vector<IgnoreRule> rules;
  std::size_t depth;  // the number of names from the root of the walk down to its directory
};

IgnoreFile parse_ignore(std::string_view bytes, std::size_t depth);

// `files` are those of the directories above the entry, outermost first, and `names` lead from the
// root of the walk down to the entry.
bool is_ignored(std::span<const IgnoreFile> files, std::span<const std::string> names, bool is_directory);

}  // namespace tarvex_core
