#include "tarvex_core/patterns.hpp"

#include <algorithm>
#include <ranges>

#include "base/text.hpp"

namespace tarvex_core {
namespace {

using base::PathComponent;

// Taking each run between two stars at its earliest place never loses a match, so nothing is tried twice.
bool matches_name(std::string_view piece, std::string_view name) {
  std::size_t star = piece.find('*');
  if (star == std::string_view::npos) return piece == name;
  if (!base::consume_prefix(name, piece.substr(0, star))) return false;
  piece.remove_prefix(star + 1);
  for (; (star = piece.find('*')) != std::string_view::npos; piece.remove_prefix(star + 1)) {
    const std::size_t found = name.find(piece.substr(0, star));
    if (found == std::string_view::npos) return false;
    name.remove_prefix(found + star);
  }
  return name.ends_with(piece);
}

// `.` stands for no name at all.
std::vector<std::string_view> pieces_of(std::string_view pattern) {
  std::vector<std::string_view> pieces = base::split_words(pattern, "/");
  std::erase(pieces, ".");
  return pieces;
}

bool matches_end(std::span<const PathComponent> components, std::string_view pattern) {
  const std::vector<std::string_view> pieces = pieces_of(pattern);
  if (pieces.empty() || pieces.size() > components.size()) return false;
  return std::ranges::equal(pieces, components.last(pieces.size()), [](auto piece, const PathComponent& component) {
    const bool counts = component.kind == PathComponent::Kind::Name || component.kind == PathComponent::Kind::Parent;
    return counts && matches_name(piece, component.text);
  });
}

bool matches_rule(const IgnoreRule& rule, std::span<const std::string> names, bool is_directory) {
  if (rule.directories_only && !is_directory) return false;
  return std::ranges::equal(rule.pieces, rule.anchored ? names : names.last(1), matches_name);
}

}  // namespace

bool is_source(const base::Path& path) {
  return std::ranges::find(SourceExtensions, path.extension().value_or("")) != SourceExtensions.end();
}

bool matches_pattern(const base::Path& path, std::string_view pattern) {
  return matches_end(path.components(), pattern);
}

std::optional<std::string_view> last_name(std::string_view pattern) {
  const std::vector<std::string_view> pieces = pieces_of(pattern);
  return pieces.empty() ? std::nullopt : std::optional(pieces.back());
}

bool is_excluded(const base::Path& path, std::span<const std::string> patterns) {
  if (patterns.empty()) return false;
  const std::vector<PathComponent> components = path.components();
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return matches_end(components, pattern); });
}

IgnoreFile parse_ignore(std::string_view bytes, std::size_t depth) {
  IgnoreFile file{.depth = depth};
  for (std::string_view line : base::file_lines(bytes)) {
    line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    if (line.starts_with('#')) continue;
    IgnoreRule rule;
    rule.negated = base::consume_prefix(line, "!");
    rule.directories_only = base::consume_suffix(line, "/");
    rule.anchored = line.contains('/');
    for (const std::string_view piece : base::split_words(line, "/")) rule.pieces.emplace_back(piece);
    if (!rule.pieces.empty()) file.rules.push_back(std::move(rule));
  }
  return file;
}

bool is_ignored(std::span<const IgnoreFile> files, std::span<const std::string> names, bool is_directory) {
  for (const IgnoreFile& file : std::ranges::reverse_view(files)) {
    const auto rule = std::find_if(file.rules.rbegin(), file.rules.rend(), [&](const IgnoreRule& candidate) {
      return matches_rule(candidate, names.subspan(file.depth), is_directory);
    });
    if (rule != file.rules.rend()) return !rule->negated;
  }
  return false;
}

}  // namespace tarvex_core
