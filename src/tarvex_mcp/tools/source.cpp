#include "tarvex_mcp/tools/source.hpp"

#include <algorithm>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_mcp/project/project.hpp"

namespace tarvex_mcp::tools::source {
namespace {

constexpr std::size_t MaxNamed = 10;

}  // namespace

WholeSet WholeSet::read(const project::Project& project, const std::optional<base::Path>& extra) {
  std::vector<base::Path> paths = project.index.paths();
  // The index keeps its files in path order already.
  if (!std::ranges::is_sorted(paths)) std::ranges::sort(paths);
  paths.erase(std::ranges::unique(paths).begin(), paths.end());
  if (extra && !std::ranges::binary_search(paths, *extra)) {
    paths.insert(std::ranges::upper_bound(paths, *extra), *extra);
  }
  WholeSet set;
  for (const base::Path& path : project.files.large) set.set_aside.push_back({path, "over 1 MiB"});
  for (const project::Unreadable& file : project.unreadable) set.set_aside.push_back({file.path, file.message});
  for (const base::Path& path : paths) {
    base::Result<std::string> text = base::os::read_text(path);
    if (text) {
      set.texts.push_back({path, std::move(*text)});
    } else {
      set.set_aside.push_back({path, "no longer reads: " + text.error()});
    }
  }
  return set;
}

vlog_refactor::scope::Naming naming(const project::Project& project) {
  return [&project](const base::Path& path) { return project.relative(path); };
}

std::optional<std::string> WholeSet::warning(std::span<const SetAside> set_aside, const project::Project& project) {
  if (set_aside.empty()) return std::nullopt;
  std::vector<std::string> named;
  for (std::size_t i = 0; i < set_aside.size() && i < MaxNamed; ++i) {
    named.push_back(project.relative(set_aside[i].path) + " (" + set_aside[i].reason + ")");
  }
  std::string sentence = "not indexed, so not searched or edited: " + base::join(named, ", ");
  if (set_aside.size() > MaxNamed) sentence += " and " + std::to_string(set_aside.size() - MaxNamed) + " more";
  return sentence;
}

std::uint32_t Text::line_of(std::uint32_t offset) const {
  const std::span<const std::uint32_t> starts = line_index.line_starts();
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, text.size());
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin());
}

const Text* Texts::get(const base::Path& path) {
  auto found = entries_.find(path);
  if (found == entries_.end()) {
    std::optional<Text> entry;
    if (base::Result<std::string> text = base::os::read_text(path)) {
      vlog_parser::LineIndex line_index(*text);
      entry = Text{.text = std::move(*text), .line_index = std::move(line_index)};
    }
    found = entries_.emplace(path, std::move(entry)).first;
  }
  return found->second ? &*found->second : nullptr;
}

std::optional<Site> checked_site(std::span<const base::Path> roots, Texts& texts, const base::Path& path,
                                 std::uint32_t start, std::uint32_t end, std::uint32_t offset,
                                 std::string_view spelling) {
  const Text* text = texts.get(path);
  if (text == nullptr || end < start || end > text->text.size()) return std::nullopt;
  if (!base::is_char_boundary(text->text, start) || !base::is_char_boundary(text->text, end)) return std::nullopt;
  if (std::string_view(text->text).substr(start, end - start) != spelling) return std::nullopt;
  return Site{.file = project::relative(roots, path), .line = text->line_of(offset)};
}

}  // namespace tarvex_mcp::tools::source
